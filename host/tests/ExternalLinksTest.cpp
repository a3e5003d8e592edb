/*
 * Checks which addresses may be opened outside the program. Each test holds one list that must be
 * accepted and one that must be refused, the first by scheme and form, the second by what a mailto
 * address may carry.
 */
#include "bridge/ExternalLinks.h"

#include <gtest/gtest.h>

using tovik::bridge::opensExternally;

TEST(ExternalLinks, OnlyWebMailAndPhoneAddressesLeaveTheProgram)
{
    for (const char* address : {"https://example.com/a?b#c", "http://example.com", "HTTPS://EXAMPLE.COM", "mailto:a@b.c",
             "tel:+7-900-000-00-00", "MailTo:someone@example.com"})
        EXPECT_TRUE(opensExternally(address)) << address;
    // Near misses are refused too: http and https need both slashes, and a space or line break
    // spoils the address wherever it stands.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "ftp://example.com",
             "smb://host/share", "http:/one-slash", "https:example.com", "", "about:blank", "tovik://x",
             "https://exa mple.com", "https://example.com\n", " https://example.com", "sms:123"})
        EXPECT_FALSE(opensExternally(address)) << address;
}

TEST(ExternalLinks, MailAddressesOnlyFillInAMessage)
{
    // Field names match in any case, and empty pairs around & do no harm. A right-to-left mark
    // passes when percent-encoded but not as raw bytes.
    for (const char* address : {"mailto:a@b.c?subject=Hi&body=Text", "mailto:a@b.c?CC=d@e.f&to=g@h.i",
             "mailto:?to=a@b.c", "mailto:a@b.c?subject=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82", "mailto:a@b.c?&subject=x&",
             "mailto:%E2%80%AEa@b.c", "mailto:a@b.c?subject=%23tag&body=a%23b"})
        EXPECT_TRUE(opensExternally(address)) << address;
    // One field outside the accepted ones refuses the whole address, and %61ttach counts as
    // attach. The literals are split after \xAE because a following f or a would be read as part
    // of the hex escape.
    for (const char* address : {"mailto:a@b.c?attach=/etc/passwd", "mailto:a@b.c?subject=x&attachment=/etc/passwd",
             "mailto:a@b.c?%61ttach=/etc/passwd", "mailto:a@b.c?from=x@y.z", "mailto:a@b.c?bcc=x@y.z",
             "mailto:a@b.c?subject=\xE2\x80\xAE" "fdp.exe", "mailto:\xE2\x80\xAE" "a@b.c", "https://пример.рф/",
             "tel:+7\xC2\xA0" "900", "mailto:a@b.c#&attach=/etc/passwd", "mailto:a@b.c?subject=x#&attach=/etc/passwd",
             "mailto:a@b.c?subject=x#", "mailto:a@b.c#x"})
        EXPECT_FALSE(opensExternally(address)) << address;
}
