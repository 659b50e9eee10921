/*
 * Decodes a whole JPEG from memory only to learn whether libjpeg raises an error or a warning that
 * means corrupt data. The decoded rows are thrown away. Check installs its own error manager; both
 * callbacks reach the shared CheckErrors by casting decoder->err. LeaveOnError formats the message
 * and long-jumps back to Check's setjmp. NoteMessage keeps the first corrupt-data warning, which
 * Check reports only after the last row.
 */
#include "imaging/JpegDataCheck.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <jerror.h>

namespace Wm3
{

namespace
{

// ErrorsOf casts the err pointer back to this struct, so mManager must stay its first member.
struct CheckErrors
{
    jpeg_error_mgr mManager;
    std::jmp_buf mExit;
    // Set at most once, so a later warning never replaces the first message kept.
    bool mCorrupt;
    char mMessage[JMSG_LENGTH_MAX];
};

CheckErrors& ErrorsOf(j_common_ptr decoder)
{
    return *reinterpret_cast<CheckErrors*>(decoder->err);
}

// Any warning code not listed, such as stray bytes between segments, returns false and lets the
// decode go on.
bool IsCorruptData(int messageCode)
{
    switch (messageCode)
    {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

// Stands in for libjpeg's default error_exit, which would end the process. The message is
// formatted before the jump because the jump leaves no later chance to read it.
[[noreturn]] void LeaveOnError(j_common_ptr decoder)
{
    CheckErrors& errors = ErrorsOf(decoder);
    decoder->err->format_message(decoder, errors.mMessage);
    std::longjmp(errors.mExit, 1);
}

// Level -1 is a warning; the first one that means corrupt data is kept.
void NoteMessage(j_common_ptr decoder, int level)
{
    CheckErrors& errors = ErrorsOf(decoder);
    if (level < 0 && !errors.mCorrupt && IsCorruptData(decoder->err->msg_code))
    {
        errors.mCorrupt = true;
        decoder->err->format_message(decoder, errors.mMessage);
    }
}

}

bool JpegDataCheck::Check(const std::uint8_t* bytes, std::size_t size, std::string& error)
{
    // Nothing with a destructor lives in this frame between setjmp and longjmp.
    jpeg_decompress_struct decoder;
    CheckErrors errors;
    decoder.err = jpeg_std_error(&errors.mManager);
    errors.mManager.error_exit = LeaveOnError;
    errors.mManager.emit_message = NoteMessage;
    errors.mCorrupt = false;
    errors.mMessage[0] = '\0';
    // A nonzero return means LeaveOnError jumped here from inside a libjpeg call below.
    if (setjmp(errors.mExit))
    {
        jpeg_destroy_decompress(&decoder);
        error = errors.mMessage;
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&decoder, TRUE);
    // Every coefficient is still decoded; only the pixels made from them shrink.
    decoder.scale_num = 1;
    decoder.scale_denom = 8;
    // The rows are discarded, so the fast DCT and plain upsampling only make reading cheaper. With
    // the 1/8 scale, the one row allocated below shrinks.
    decoder.dct_method = JDCT_IFAST;
    decoder.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&decoder);
    // One row in the image pool, freed by jpeg_destroy_decompress; every scanline overwrites it.
    JSAMPARRAY row = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
        decoder.output_width * JDIMENSION(decoder.output_components), 1);
    while (decoder.output_scanline < decoder.output_height)
    {
        jpeg_read_scanlines(&decoder, row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    // Warnings do not stop the decode, so the flag is checked only once all rows were read.
    if (errors.mCorrupt)
    {
        error = errors.mMessage;
        return false;
    }
    return true;
}

}
