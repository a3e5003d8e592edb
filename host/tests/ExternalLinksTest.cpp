#include "bridge/ExternalLinks.h"

#include <gtest/gtest.h>

using tovik::bridge::opensExternally;

TEST(ExternalLinks, OnlyWebMailAndPhoneAddressesLeaveTheProgram)
{
    for (const char* address : {"https://example.com/a?b#c", "http://example.com", "HTTPS://EXAMPLE.COM", "mailto:a@b.c",
             "tel:+7-900-000-00-00", "MailTo:someone@example.com"})
        EXPECT_TRUE(opensExternally(address)) << address;
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "ftp://example.com",
             "smb://host/share", "http:/one-slash", "https:example.com", "", "about:blank", "tovik://x",
             "https://exa mple.com", "https://example.com\n", " https://example.com", "sms:123"})
        EXPECT_FALSE(opensExternally(address)) << address;
}
