// The main of every test program: GoogleTest, then the initialisers of the
// program's own layer and of the layers below it, and no others. CMake names
// the layer's set-up function in TARVENDIL_TEST_LAYER_SETUP (one of the
// initialise...Layer functions of tests/support/<layer>/layer_setup.h).
#include <gtest/gtest.h>

void TARVENDIL_TEST_LAYER_SETUP();

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TARVENDIL_TEST_LAYER_SETUP();
    return RUN_ALL_TESTS();
}
