#include "layer_setup.h"

#include "tablebase/registration.h"

// No directories: the tests register their own tables.
void initialiseTablebaseLayer()
{
    initialiseCoreLayer();
    initialiseTablebase(nullptr);
}
