/*
 * Prepares tbindex tests: the core layer's initialisation, then the enumeration tables.
 */
#include "layer_setup.h"

#include "tbindex/indexframe.h"

void initialiseTbindexLayer()
{
    initialiseCoreLayer();
    buildEnumerationTables();
}
