#pragma once

// Every registered class of the application layer: including this list registers
// each class from the including file, as the converter does for the whole engine.

#include "system/input/KeyEvent.h"
#include "system/input/KeyEventStream.h"
#include "system/input/MouseEvent.h"
