#pragma once

#include "chat/ConversationView.h"
#include "chat/tests/ChatFixture.h"
#include "dom/Builder.h"
#include "dom/MemoryDocument.h"
#include "dom/WindowFocus.h"

#include <memory>

namespace tovik {

// The conversation view drawn into the in-memory document over a channel store on the fake
// platform, signed in as Анна (u1).
class ViewFixture : public ChatFixture {
protected:
    using MemoryDocument = dom::MemoryDocument;
    using Node = dom::Node;

    ViewFixture()
    {
        session.setUser(User { "u1", "anna", "Анна", std::nullopt, std::nullopt, "anna@example.com" });
        dom::windowFocus().set(true);
        // Read positions are answered at once; the tests that look at them read fake.http.sent.
        fake.http.responder = [](const HttpRequest& request) -> std::optional<Result<HttpAnswer, TransportError>> {
            const std::string suffix = "/read";
            if (request.url.size() > suffix.size() && request.url.compare(request.url.size() - suffix.size(), suffix.size(), suffix) == 0)
                return Result<HttpAnswer, TransportError>(HttpAnswer { 200, "{}" });
            return std::nullopt;
        };
    }
    ~ViewFixture() override { view.reset(); }

    void show(ConversationInputs inputs = {})
    {
        view = std::make_unique<dom::View>(doc.body(), [&] { return conversationView(store, session, drafts, unread, std::move(inputs)); });
    }

    // A direct-message conversation with Борис (u2), connected, with this history.
    void openWithBoris(const json& history = json::array())
    {
        ConversationInputs inputs;
        inputs.peer = [this] { return std::optional<PublicUser>(boris); };
        inputs.presenceOf = [this](const std::string& id) {
            auto found = presence.get().find(id);
            return found == presence.get().end() ? std::string("OFFLINE") : found->second;
        };
        show(std::move(inputs));
        connect();
        openAndLoad("dm", history);
        // Runs the work queued for after the changes and before the paint, so tests start from a
        // settled page.
        doc.paint();
    }

    Node field() const { return doc.getByPlaceholder("Написать сообщение..."); }
    std::vector<Node> bubbles() const { return doc.allByClass("message"); }
    // Frames of one event name sent since the CONNECT packet.
    std::vector<json> sentEvents(const std::string& event) const
    {
        std::vector<json> out;
        for (const std::string& frame : frames()) {
            if (frame.rfind("42", 0) != 0)
                continue;
            auto at = frame.find('[');
            json array = json::parse(frame.substr(at));
            if (array[0] == event)
                out.push_back(array[1]);
        }
        return out;
    }
    void pressKey(const Node& node, const std::string& key, bool shift = false) { doc.pressKeys(node, shift ? "Shift+" + key : key); }

    MemoryDocument doc;
    SessionStore session;
    Drafts drafts;
    UnreadStore unread;
    Field<std::map<std::string, std::string>> presence;
    std::unique_ptr<dom::View> view;
};

}
