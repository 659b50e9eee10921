/*
 * Collects every byte a ByteWriter emits into an array it owns, which GetArray reads afterwards.
 */
#include "updater/text/ArrayByteWriter.h"

namespace Updater
{

ArrayByteWriter::ArrayByteWriter(bool bigEndian)
    : ByteWriter(bigEndian), mOutput(0, 1)
{
}

void ArrayByteWriter::WriteByte(char byte)
{
    mOutput.Append(byte);
}

}
