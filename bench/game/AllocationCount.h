#pragma once

// The number of operator new calls of the process so far; this program replaces the
// global allocation functions to count them.
long AllocationCount();
