/*
 * Checks how addresses are sorted: which documents count as the app's own, what origin text a
 * document gets, and whether a navigation is allowed, handed to the system or refused. The cases
 * are literal addresses, so no window or engine is needed.
 */
#include "bridge/AppOrigin.h"

#include <gtest/gtest.h>

using namespace tovik::bridge;

TEST(AppOrigin, DocumentsCountByTheirOwnAddress)
{
    // Host case, an explicit port 80, user info and the path leave the origin unchanged.
    for (const char* url : {"http://tovik.localhost", "http://tovik.localhost/", "http://TOVIK.localhost/index.html?x#y",
             "http://tovik.localhost:80/a", "http://user@tovik.localhost/"})
        EXPECT_TRUE(isAppDocument(url)) << url;
    // Documents that inherit the app's origin in the engine still are not the app's own page.
    for (const char* url : {"blob:http://tovik.localhost/5c3e-11", "data:text/html,<p>x", "about:blank", "about:srcdoc",
             "https://tovik.localhost/", "http://tovik.localhost:8080/", "http://127.0.0.1:41234/x.html",
             "http://tovik.localhost.evil.example/", "http://tovik.localhost@evil.example/", "file:///tovik.localhost",
             "http:tovik.localhost", "", "http://tovik.localhost:80x/"})
        EXPECT_FALSE(isAppDocument(url)) << url;
    // The host is lowercased and the scheme's default port dropped: 443 goes for https, while 8080
    // on http stays.
    EXPECT_EQ(documentOrigin("https://Example.COM:443/a"), "https://example.com");
    EXPECT_EQ(documentOrigin("http://[::1]:8080/"), "http://[::1]:8080");
    EXPECT_EQ(documentOrigin("blob:https://example.com/1"), "null");
}

TEST(AppOrigin, TheWindowStaysOnTheAppOrigin)
{
    EXPECT_EQ(navigationFor("http://tovik.localhost/", true), Navigation::Allow);
    EXPECT_EQ(navigationFor("http://tovik.localhost/index.html#x", true), Navigation::Allow);
    EXPECT_EQ(navigationFor("http://127.0.0.1:41234/x.html", true), Navigation::OpenExternally);
    EXPECT_EQ(navigationFor("https://example.com/", true), Navigation::OpenExternally);
    EXPECT_EQ(navigationFor("mailto:a@b.c", true), Navigation::OpenExternally);
    // The attach field could make a mail program pick up a local file, so the address accepted
    // above is refused with it.
    EXPECT_EQ(navigationFor("mailto:a@b.c?attach=/etc/passwd", true), Navigation::Refuse);
    for (const char* url : {"file:///etc/passwd", "blob:http://tovik.localhost/1", "data:text/html,x", "javascript:1",
             "about:blank", "ftp://example.com/"})
        EXPECT_EQ(navigationFor(url, true), Navigation::Refuse) << url;
    // Frames inside the page never reach the bridge; the engine's own rules apply to them.
    EXPECT_EQ(navigationFor("https://example.com/", false), Navigation::Allow);
}

TEST(AppOrigin, ReloadsLeaveTheDocumentInPlace)
{
    // A reload of the window's own document is refused even for the app's address, which an
    // ordinary navigation allows.
    for (const char* url : {"http://tovik.localhost/", "https://example.com/", "about:blank"}) {
        EXPECT_EQ(navigationFor(url, true, NavigationStart::Reload), Navigation::Refuse) << url;
        EXPECT_EQ(navigationFor(url, false, NavigationStart::Reload), Navigation::Allow) << url;
    }
}
