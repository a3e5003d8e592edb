/*
 * Holds the one process-wide pointer through which view code reaches the installed document,
 * without owning it.
 */
#include "dom/Document.h"

#include <cassert>

namespace tovik::dom {

namespace {
Document* g_document = nullptr;
}

Document& document()
{
    assert(g_document && "installDocument first");
    return *g_document;
}

void installDocument(Document* document)
{
    g_document = document;
}

}
