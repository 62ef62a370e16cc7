// The program of every layer's link check (CMakeLists.txt): it links all the
// objects of one layer with only the layers that layer uses, so a call into
// any other layer leaves a symbol undefined and the link fails. Never run.
int main() { return 0; }
