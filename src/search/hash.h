// Hash: the transposition tables.
#pragma once

void initialiseDefaultHashTable();
