// The staged move picker.
#pragma once

void initialiseMoveGeneration();
