#pragma once

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

namespace tovik {

// A fresh fake platform and a client and keeper as at process start.
class ApiFixture : public ::testing::Test {
protected:
    ApiFixture()
    {
        resetApiClient();
        tokenKeeper().reset();
    }

    template<class T>
    static const T& settled(const Future<T>& future)
    {
        EXPECT_TRUE(future.isReady());
        return future.peek();
    }

    template<class T>
    static const ApiError& apiError(const Future<ApiResult<T>>& future)
    {
        const auto& result = settled(future);
        static const ApiError none {};
        if (result.ok() || !apiErrorOf(result.error())) {
            ADD_FAILURE() << "expected an ApiError";
            return none;
        }
        return *apiErrorOf(result.error());
    }

    // Fails the oldest pending request as if the service could not be reached.
    void failTransportNext()
    {
        ASSERT_FALSE(fake.http.pending.empty());
        auto exchange = fake.http.pending.front();
        fake.http.pending.pop_front();
        exchange->failTransport();
    }

    FakePlatform fake;
};

}
