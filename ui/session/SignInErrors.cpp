/*
 * Describes a failed request in Russian, using one table of service codes that serves single codes
 * and lists of reasons alike. formatApiError checks the status, then the reasons, then the code,
 * and returns at the first that yields a text.
 */
#include "session/SignInErrors.h"

namespace tovik {

const std::map<std::string, std::string>& signInErrorTexts()
{
    static const std::map<std::string, std::string> texts {
        { "INVALID_CREDENTIALS", "Неверный логин или пароль" },
        { "USERNAME_TAKEN", "Это имя пользователя уже занято" },
        { "EMAIL_TAKEN", "На этот email уже есть аккаунт" },
        { "WEAK_PASSWORD", "Пароль слишком простой" },
        { "INVALID_USERNAME", "Имя пользователя не подходит" },
        { "INVALID_SIGNUP_CODE", "Неверный код приглашения" },
        { "TOO_SHORT", "Минимум 8 символов" },
        { "TOO_COMMON", "Этот пароль слишком распространён" },
        { "CONTAINS_USERNAME", "Пароль не должен содержать имя пользователя" },
        { "BAD_CHARS", "Только латиница в нижнем регистре, цифры, точка и подчёркивание" },
        { "BAD_LENGTH", "От 3 до 32 символов" },
        { "NO_LETTER", "Нужна хотя бы одна буква" },
        { "BAD_EDGES", "Не может начинаться или заканчиваться точкой или подчёркиванием" },
        { "REPEATED_SEPARATOR", "Две точки или подчёркивания подряд нельзя" },
        { "RESERVED", "Это имя зарезервировано" },
    };
    return texts;
}

std::optional<std::string> formatApiError(const ApiFailure* error)
{
    if (!error)
        return std::nullopt;
    const ApiError* api = apiErrorOf(*error);
    // 429 is the HTTP status for too many requests; it is checked before any code or reason is
    // read.
    if (api && api->status == 429)
        return "Слишком много попыток. Попробуйте позже.";
    const auto& texts = signInErrorTexts();
    if (api && api->reasons && !api->reasons->empty()) {
        std::string joined;
        bool first = true;
        // Reasons keep the order they came in, and one missing from the table appears as its raw
        // code. TOO_SHORT with TOO_COMMON gives "Минимум 8 символов. Этот пароль слишком
        // распространён".
        for (const std::string& reason : *api->reasons) {
            if (!first)
                joined += ". ";
            first = false;
            auto known = texts.find(reason);
            joined += known != texts.end() ? known->second : reason;
        }
        return joined;
    }
    if (api && api->code) {
        // An unknown code is not shown raw, unlike an unknown reason; it falls through to the
        // generic text.
        if (auto known = texts.find(*api->code); known != texts.end())
            return known->second;
    }
    return "Не удалось выполнить запрос. Сервер доступен?";
}

}
