// History, killers and search tables.
#pragma once

void initialiseSearch();
