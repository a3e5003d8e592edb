#pragma once

#include "platform/Http.h"

namespace tovik::web {

// HTTP over the browser's fetch. The answer body is handed over as raw bytes whatever charset the
// answer declares; no cookies are sent or kept.
class WebHttp final : public Http {
public:
    Future<Result<HttpAnswer, TransportError>> exchange(HttpRequest request) override;
};

}
