// Io: diagnostic output, the log file and small text formatters.
#pragma once

int initialiseIo();
