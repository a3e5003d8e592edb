#pragma once

#include "dom/Node.h"

#include <functional>
#include <string>

namespace tovik::dom {

// The page the interface draws into: the browser's document in the program, an in-memory
// document in tests.
class Document {
public:
    virtual ~Document() = default;

    virtual Node createElement(const std::string& tag) = 0;
    // An element in the SVG namespace ("svg", "path", "linearGradient", ...).
    virtual Node createSvgElement(const std::string& tag) = 0;
    virtual Node createText(const std::string& text) = 0;
    // An invisible place-holder; regions of a view use one to mark where they sit.
    virtual Node createComment(const std::string& note) = 0;

    // The root element (<html>): it carries the theme class.
    virtual Node documentElement() = 0;
    virtual Node body() = 0;
    // The element with this id, or an empty handle.
    virtual Node elementById(const std::string& id) = 0;
    // The window as an event target, for window-wide key and resize watchers.
    virtual Node window() = 0;
    // Whether the window holds the keyboard focus (its "focus" and "blur" events tell changes).
    virtual bool hasFocus() = 0;
    // The element that has the keyboard focus; empty while nothing in particular has it (the
    // page's body).
    virtual Node activeElement() = 0;
    // The window's title, as the taskbar shows it.
    virtual void setTitle(const std::string& title) = 0;

    // Runs `action` once, just before the page is next drawn. What it changes shows in that frame,
    // and the layout it reads is the one the frame lays out anyway: work that measures the page
    // (scrolling to what was just added) then neither lays it out twice nor holds up the task that
    // changed it, such as a key press whose message is on its way.
    virtual void beforeNextPaint(std::function<void()> action) = 0;
    // Runs `action` once the task under way has made its changes, still before the page is drawn.
    // A view that must measure what it has just built does it here when the measuring cannot
    // wait: the layout it asks for is then done while the frame is still to come, where one asked
    // for before the paint comes after the frame's wait.
    virtual void afterChanges(std::function<void()> action) = 0;
};

Document& document();
// Installs the document views draw into (null to remove it).
void installDocument(Document* document);

}
