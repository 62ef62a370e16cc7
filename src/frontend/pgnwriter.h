// SAN and PGN writing.
#pragma once

void initialisePgn();
