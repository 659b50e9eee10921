/*
 * Looks up strerror_l's text in a locale built for the call (a copy of the global one when none is
 * named), copying it before that locale is freed.
 */
#include "platform/ErrorText.h"

#include <cstring>
#include <locale.h>

namespace Platform
{

bool DescribeError(int error, const char* locale, std::string& text)
{
    const locale_t messages = locale ? newlocale(LC_ALL_MASK, locale, locale_t(0)) : duplocale(LC_GLOBAL_LOCALE);
    if (messages == locale_t(0))
    {
        return false;
    }
    text = strerror_l(error, messages);
    freelocale(messages);
    return true;
}

}
