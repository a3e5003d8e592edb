/*
 * Maps a failed save to one line of text by its error code. A failure without an ApiError or
 * without a code gets the general line at the end.
 */
#include "shell/settings/ProfileSaveErrors.h"

#include "api/LocalTime.h"
#include "api/Time.h"

namespace tovik {

std::string profileSaveErrorText(const ApiFailure& failure)
{
    const ApiError* error = apiErrorOf(failure);
    const std::string code = error && error->code ? *error->code : std::string();
    if (code == "USERNAME_TAKEN")
        return "Это имя уже занято";
    if (code == "INVALID_USERNAME")
        return "Имя не подходит: только латиница, цифры, точка и подчёркивание";
    // An empty or over-long name, or a direction control pasted in with it.
    if (code == "INVALID_DISPLAY_NAME")
        return "Имя не подходит: от 1 до 64 знаков, без невидимых знаков направления текста";
    if (code == "USERNAME_CHANGE_COOLDOWN") {
        // error is not null here: without it the code would be empty and this branch not reached.
        // A missing date and an unparsable one both end as an empty next.
        std::optional<std::int64_t> next = error->nextAllowedAt ? parseIsoTime(*error->nextAllowedAt) : std::nullopt;
        if (!next)
            return "Менять имя можно раз в 14 дней.";
        return "Менять имя можно раз в 14 дней. Следующая попытка: " + formatLocalDate(*next);
    }
    return "Не удалось сохранить";
}

}
