// Tablebase file registration.
#pragma once

void initialiseTablebase();
