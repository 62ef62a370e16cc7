// Position: the position record, its keys and material codes.
#pragma once

void initialisePosition();
