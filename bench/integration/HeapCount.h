#pragma once

// The number of C heap blocks handed out by the process so far (malloc, calloc
// and realloc), the GL driver's included; this program replaces the C library's
// allocation functions to count them.
long HeapCount();
