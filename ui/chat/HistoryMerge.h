#pragma once

#include "api/Records.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace tovik {

// How the service's pages of a conversation meet what it lists already. Every merge matches a
// message by its id, and this user's own by the clientTempId the service echoes (with its
// author): the service's copy takes the place of the entry that was sent, keeping its
// clientTempId (and so its row), and confirmed. Nothing is listed twice.

// Whether two records are the same message: the same id, or the same author's same clientTempId.
bool sameMessage(const Message& a, const Message& b);

// A history answer (the latest messages, oldest first), then what was listed since the channel
// was opened (sent or received while the answer was on its way) unless the answer holds it.
std::vector<Message> mergeHistory(std::vector<Message> history, const std::vector<Message>& listed);

// What was listed when a catch-up read was asked for, split at the message it reads on from: the
// ids up to that message (kept as they are), and those of the confirmed messages after it (read
// again: each one the pages do not hold any more was deleted meanwhile).
struct CatchUpSnapshot {
    std::unordered_set<std::string> older;
    std::unordered_set<std::string> rechecked;
};

// The list after the pages read so far (`pages`, everything after the snapshot's split in the
// service's order, oldest first): what is older stays first as it was; then the pages, each
// message once, in the service's order, a listed copy taking the page's record; then whatever was
// listed but is in neither (this user's messages still unconfirmed, live arrivals newer than the
// pages), in its listed order. The rechecked messages come first after the split in the service's
// order, so once the pages hold as many messages as there are rechecked ones, or are `complete`
// (the last page was not full: the pages hold all there is), a rechecked message the pages do not
// hold is gone; before that it stays with the rest, as a later page may hold it.
std::vector<Message> mergeCaughtUp(const std::vector<Message>& listed, const CatchUpSnapshot& snapshot,
    const std::vector<Message>& pages, bool complete);

}
