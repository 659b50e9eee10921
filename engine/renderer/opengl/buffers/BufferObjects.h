#pragma once

namespace Wm3
{

// Whether the driver offers buffer objects: every entry point of them that the
// renderer and its buffers call is loaded.
bool HasBufferObjects();

// The storage hint and the map access of a usage code (VertexDeclaration::Usage):
// 0 read back (dynamic read, mapped for reading and writing), 1 rewritten often
// (dynamic draw), 2 rewritten per use (stream draw), 3 written once (static draw),
// 1 to 3 mapped write-only. A code outside the table, as a file may hold, counts
// as 1.
unsigned int BufferStorageHint(int usage);
unsigned int BufferMapAccess(int usage);

// Reads GL's error after a call: when there is one, logs the line's text
// followed by the error's code on "renderer2" and answers true.
bool BufferCallFailed(const char* line);

}
