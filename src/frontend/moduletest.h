// The built-in module test ("-m").
#pragma once

// 0 when every group passed, -1 at the first failing group.
int runModuleTest();
