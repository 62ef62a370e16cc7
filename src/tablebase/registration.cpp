#include "tablebase/registration.h"

// Placeholder until the module is built.
void initialiseTablebase() {}
