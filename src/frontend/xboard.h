// Xboard: the UCI command loop and options.
#pragma once

void initialiseXboard();
void runUciLoop();
