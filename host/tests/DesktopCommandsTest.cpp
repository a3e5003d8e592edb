/*
 * Drives the desktop commands by name and JSON text through a real dispatcher, with a desktop held
 * in memory and a list of the events sent to the page. A call goes through the dispatcher to
 * FakeControls or DesktopEvents, and its outcome comes back as one string to compare. GoogleTest
 * builds a new fixture for each test, so state carries over only within a test. The later tests
 * use the quit handling, the settings file and the tray texts directly.
 */
#include "bridge/CommandDispatcher.h"
#include "desktop/DesktopCommands.h"
#include "desktop/DesktopSettings.h"
#include "desktop/TrayTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tovik;
using nlohmann::json;

namespace {

struct Sent {
    std::uint32_t channel;
    std::uint32_t index;
    json payload;
};

// Holds the desktop's state in plain fields that a test sets and reads. With refuse on, the three
// setters that can fail return an error text and leave their field alone; an empty optional means
// success.
class FakeControls : public desktop::DesktopControls {
public:
    bool trayAvailable() const override { return tray; }
    bool closeToTrayChosen() const override { return closeToTray; }
    std::optional<std::string> chooseCloseToTray(bool on) override
    {
        if (refuse)
            return std::string("disk full");
        closeToTray = on;
        return std::nullopt;
    }
    bool startsWithSession() const override { return autostart; }
    std::optional<std::string> setStartWithSession(bool on) override
    {
        if (refuse)
            return std::string("no config folder");
        autostart = on;
        return std::nullopt;
    }
    void setUnreadCount(int count) override { unread = count; }
    void clearTray() override { ++clears; }
    void setDarkTheme(bool on) override { dark = on; }
    int zoomPercent() const override { return zoom; }
    std::optional<std::string> setZoomPercent(int percent) override
    {
        if (refuse)
            return std::string("disk full");
        zoom = percent;
        return std::nullopt;
    }

    bool tray = true;
    bool closeToTray = true;
    bool autostart = false;
    bool refuse = false;
    // Starts at a value the command refuses as a count, so it cannot be mistaken for one that
    // arrived.
    int unread = -1;
    int clears = 0;
    int zoom = 100;
    std::optional<bool> dark;
};

class DesktopCommands : public ::testing::Test {
protected:
    DesktopCommands() { desktop::addDesktopCommands(dispatcher, controls, events); }

    // How the call settled: "ok <json>" or "refused <text>".
    std::string call(const std::string& command, const std::string& arguments = "{}", std::string origin = "http://tovik.localhost")
    {
        // Remains if the command never settles, so the comparison fails. The responder writes to
        // this local by reference and must therefore run before the function returns.
        std::string outcome = "(pending)";
        bridge::Call c{command, arguments, key.hex(), "main", std::move(origin)};
        dispatcher.dispatch(c, bridge::Responder([&](bool ok, std::string text) { outcome = (ok ? "ok " : "refused ") + text; }));
        return outcome;
    }

    // Members are built in the order declared, so the key exists before the dispatcher takes it.
    bridge::CallKey key{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    bridge::CommandDispatcher dispatcher{key};
    FakeControls controls;
    std::vector<Sent> sent;
    // Payloads are parsed so that tests compare their content and not the order of keys in the
    // text.
    desktop::DesktopEvents events{[this](std::uint32_t channel, std::uint32_t index, std::string payload) {
        sent.push_back({channel, index, json::parse(payload)});
    }};
};

}

TEST_F(DesktopCommands, SettingsAreReadAndWrittenAndCloseToTrayIsOffWithoutATray)
{
    EXPECT_EQ(call("load_desktop_settings"), R"(ok {"closeToTray":true,"startWithSession":false,"trayAvailable":true})");
    // Only the named setting changes, but the answer carries the whole state after the write.
    EXPECT_EQ(call("save_desktop_settings", R"({"startWithSession":true})"),
        R"(ok {"closeToTray":true,"startWithSession":true,"trayAvailable":true})");
    EXPECT_EQ(call("save_desktop_settings", R"({"closeToTray":false,"startWithSession":false})"),
        R"(ok {"closeToTray":false,"startWithSession":false,"trayAvailable":true})");
    // The stored choice is on, yet it is reported as off because there is no tray to close to.
    controls.closeToTray = true;
    controls.tray = false;
    EXPECT_EQ(call("load_desktop_settings"), R"(ok {"closeToTray":false,"startWithSession":false,"trayAvailable":false})");

    EXPECT_EQ(call("save_desktop_settings"), "refused save_desktop_settings needs closeToTray or startWithSession");
    EXPECT_EQ(call("save_desktop_settings", R"({"closeToTray":"yes"})"),
        "refused invalid argument `closeToTray` for command `save_desktop_settings`: expected a boolean, got string");
    controls.refuse = true;
    EXPECT_EQ(call("save_desktop_settings", R"({"startWithSession":true})"), "refused save_desktop_settings: no config folder");
    EXPECT_FALSE(controls.autostart);
}

TEST_F(DesktopCommands, TrayCommandsCheckTheirArguments)
{
    EXPECT_EQ(call("set_unread_count", R"({"count":3})"), "ok null");
    EXPECT_EQ(controls.unread, 3);
    for (const char* wrong : {R"({"count":-1})", R"({"count":1.5})", R"({"count":"3"})", "{}"})
        EXPECT_TRUE(call("set_unread_count", wrong).starts_with("refused invalid argument `count`")) << wrong;
    // A whole number beyond 32 bits is accepted and held at 2147483647 instead of wrapping round.
    EXPECT_EQ(call("set_unread_count", R"({"count":99999999999})"), "ok null");
    EXPECT_EQ(controls.unread, INT32_MAX);
    EXPECT_EQ(controls.clears, 0);
    EXPECT_EQ(call("clear_tray"), "ok null");
    EXPECT_EQ(controls.clears, 1);
    EXPECT_EQ(call("set_theme", R"({"theme":"dark"})"), "ok null");
    EXPECT_EQ(controls.dark, true);
    EXPECT_TRUE(call("set_theme", R"({"theme":"sepia"})").starts_with("refused"));
    EXPECT_EQ(controls.dark, true);
}

TEST_F(DesktopCommands, ZoomStepsThroughTheLevelsWithinFiftyAndTwoHundredPercent)
{
    // Each step moves one level from where the last one ended: 100 to 110 to 125, then from the
    // reset at 100 down to 50. A further step out at 50 answers 50 again and is not an error.
    const std::vector<std::pair<const char*, int>> steps{{"in", 110}, {"in", 125}, {"reset", 100}, {"out", 90}, {"out", 80},
        {"out", 75}, {"out", 67}, {"out", 50}, {"out", 50}};
    for (const auto& [change, percent] : steps) {
        const auto expected = "ok " + json({{"zoomPercent", percent}}).dump();
        EXPECT_EQ(call("zoom_window", json({{"change", change}}).dump()), expected) << change;
    }
    controls.zoom = 200;
    EXPECT_EQ(call("zoom_window", R"({"change":"in"})"), R"(ok {"zoomPercent":200})");
    controls.zoom = 133; // kept by an earlier version, between two steps
    // 133 is not a level, so a step out takes the next one below, 125, and a step in the next one
    // above, 150.
    EXPECT_EQ(call("zoom_window", R"({"change":"out"})"), R"(ok {"zoomPercent":125})");
    controls.zoom = 133;
    EXPECT_EQ(call("zoom_window", R"({"change":"in"})"), R"(ok {"zoomPercent":150})");

    for (const char* wrong : {R"({"change":"up"})", R"({"change":1})", "{}"})
        EXPECT_TRUE(call("zoom_window", wrong).starts_with("refused invalid argument `change`")) << wrong;
    // The zoom is 150 from the step above; a reset that went through would make it 100.
    controls.refuse = true;
    EXPECT_EQ(call("zoom_window", R"({"change":"reset"})"), "refused zoom_window: disk full");
    EXPECT_EQ(controls.zoom, 150) << "a zoom that could not be kept is not applied";
}

TEST_F(DesktopCommands, OnlyTheAppsOwnDocumentMayCallThem)
{
    // Empty arguments are wrong for some of these commands, yet each gives the origin refusal, so
    // the origin is checked before the arguments.
    for (const char* command : {"load_desktop_settings", "save_desktop_settings", "listen_desktop_events", "ready_to_quit",
             "set_unread_count", "clear_tray", "set_theme", "zoom_window"})
        EXPECT_TRUE(call(command, "{}", "https://evil.example").ends_with("not allowed for window \"main\" and origin https://evil.example"))
            << command;
}

TEST_F(DesktopCommands, AnInviteWaitsForTheDocumentsListenerAndOnlyTheLatestIsKept)
{
    // With no listener yet, an invite is held, and the second one replaces the first.
    events.invite("FIRST");
    events.invite("SECOND");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(call("listen_desktop_events", R"({"onEvent":{"__channel":7}})"), "ok null");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].channel, 7u);
    EXPECT_EQ(sent[0].index, 0u);
    EXPECT_EQ(sent[0].payload, json::parse(R"({"event":"invite","code":"SECOND"})"));
    events.invite("THIRD");
    // Numbering goes on within a channel: SECOND had index 0, so THIRD has 1. If nothing was sent,
    // at() throws and the test fails without reading past the end.
    EXPECT_EQ(sent.at(1).index, 1u);

    // The next document starts its channel afresh; one that has not listened yet gets nothing.
    events.documentGone();
    events.invite("FOURTH");
    EXPECT_EQ(sent.size(), 2u);
    // Listening on the new channel releases FOURTH, again with index 0.
    call("listen_desktop_events", R"({"onEvent":{"__channel":1}})");
    EXPECT_EQ(sent.at(2).channel, 1u);
    EXPECT_EQ(sent.at(2).index, 0u);
    EXPECT_EQ(sent.at(2).payload["code"], "FOURTH");
    EXPECT_TRUE(call("listen_desktop_events", R"({"onEvent":7})").starts_with("refused invalid argument `onEvent`"));
}

TEST_F(DesktopCommands, DoNotDisturbReachesTheListenerAndANewOneLearnsItIsOn)
{
    // Turned on before anyone listens, the state is held and becomes the new listener's first
    // event.
    events.doNotDisturb(true);
    EXPECT_TRUE(sent.empty());
    call("listen_desktop_events", R"({"onEvent":{"__channel":3}})");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, json::parse(R"({"event":"doNotDisturb","on":true})"));
    events.doNotDisturb(false);
    EXPECT_EQ(sent.at(1).payload, json::parse(R"({"event":"doNotDisturb","on":false})"));
    // The state is off by now, so the next document is told nothing and the count stays at two.
    events.documentGone();
    call("listen_desktop_events", R"({"onEvent":{"__channel":4}})");
    EXPECT_EQ(sent.size(), 2u) << "off is how a document starts";
}

TEST_F(DesktopCommands, AQuitWaitsForTheInterfaceWhichCannotQuitByItself)
{
    int proceeded = 0;
    // Nobody asked: ready_to_quit ends nothing.
    EXPECT_EQ(call("ready_to_quit"), "ok null");
    call("listen_desktop_events", R"({"onEvent":{"__channel":2}})");
    // With a listener present, quit only sends the event and keeps the callback until the
    // interface answers.
    events.quit([&] { ++proceeded; });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, json::parse(R"({"event":"quit"})"));
    EXPECT_EQ(proceeded, 0);
    // This callback would add 100, so the final count of 1 shows that it was dropped and only the
    // first ran.
    events.quit([&] { proceeded += 100; });
    EXPECT_EQ(sent.size(), 1u) << "one quit at a time";
    EXPECT_EQ(call("ready_to_quit"), "ok null");
    EXPECT_EQ(proceeded, 1);
    // The callback was used up by the first answer, so neither a repeated answer nor stopWaiting
    // runs it again.
    call("ready_to_quit");
    events.stopWaiting();
    EXPECT_EQ(proceeded, 1);
}

TEST(DesktopQuit, GoesOnAtOnceWithoutAListenerAndWhenTheDocumentGoesOrTimeRunsOut)
{
    int proceeded = 0;
    // With nobody to ask, the callback runs inside quit itself, and any event sent fails the test.
    desktop::DesktopEvents alone([](auto, auto, auto) { ADD_FAILURE() << "sent to nobody"; });
    alone.quit([&] { ++proceeded; });
    EXPECT_EQ(proceeded, 1);

    desktop::DesktopEvents gone([](auto, auto, auto) {});
    gone.listen(1);
    gone.quit([&] { ++proceeded; });
    gone.documentGone();
    EXPECT_EQ(proceeded, 2);

    // The listener never answers; stopWaiting ends the wait and still lets the quit go on.
    desktop::DesktopEvents silent([](auto, auto, auto) {});
    silent.listen(1);
    silent.quit([&] { ++proceeded; });
    silent.stopWaiting();
    EXPECT_EQ(proceeded, 3);
}

TEST(DesktopSettings, CloseToTrayDefaultsOnWithATrayAndIsNeverInEffectWithoutOne)
{
    // An unset choice follows the tray. A stored true cannot stand in for a missing tray, while a
    // stored false wins over a present one.
    EXPECT_TRUE(desktop::closesToTray({}, true));
    EXPECT_FALSE(desktop::closesToTray({}, false));
    EXPECT_FALSE(desktop::closesToTray({true}, false));
    EXPECT_FALSE(desktop::closesToTray({false}, true));
}

TEST(DesktopSettings, AreKeptInTheirFileAndAnUnreadableOneReadsAsUnset)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("tovik-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    // The nested folder does not exist yet, so reading must cope with that and the first write
    // must create it.
    const auto file = folder / "nested" / "desktop-settings.json";
    EXPECT_EQ(desktop::readDesktopSettings(file).closeToTray, std::nullopt);
    EXPECT_EQ(desktop::writeDesktopSettings(file, {false}), std::nullopt);
    EXPECT_EQ(desktop::readDesktopSettings(file).closeToTray, false);
    // No partial file may be left beside the settings after a successful write.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".partial"));
    // A wrong type, text that is not JSON, an array and an empty file all read as unset, without
    // an exception.
    for (const char* text : {"{\"closeToTray\":\"no\"}", "not json", "[false]", ""}) {
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_EQ(desktop::readDesktopSettings(file).closeToTray, std::nullopt) << text;
    }
    EXPECT_EQ(desktop::writeDesktopSettings(file, {true, 150}), std::nullopt);
    EXPECT_EQ(desktop::readDesktopSettings(file).zoomPercent, 150);
    EXPECT_EQ(desktop::readDesktopSettings(file).closeToTray, true) << "both kept in the one file";
    // 20 and 500 lie outside the 50 to 200 percent range and read as unset instead of being moved
    // to the nearest limit; a fraction and a string are dropped too.
    for (const char* text : {"{\"zoomPercent\":20}", "{\"zoomPercent\":500}", "{\"zoomPercent\":1.5}", "{\"zoomPercent\":\"150\"}"}) {
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_EQ(desktop::readDesktopSettings(file).zoomPercent, std::nullopt) << text;
    }
    std::filesystem::remove_all(folder);
}

TEST(TrayTexts, TheCountAndTheStateInTheBadgeAndTooltip)
{
    EXPECT_EQ(desktop::trayBadgeText(0), "");
    EXPECT_EQ(desktop::trayBadgeText(1), "1");
    EXPECT_EQ(desktop::trayBadgeText(99), "99");
    // 99 is the last count shown in full; 100 becomes 99+, which keeps the badge to three
    // characters.
    EXPECT_EQ(desktop::trayBadgeText(100), "99+");
    EXPECT_EQ(desktop::trayToolTip({}), "Tovik");
    // A count and the quiet state each add a line below the name; the default state above adds
    // none.
    EXPECT_EQ(desktop::trayToolTip({3, true}), "Tovik\nНепрочитанных разговоров: 3\nНе беспокоить");
}
