// Letter case as DOS and Windows ignore it: for ASCII letters only, so that
// no locale changes what a name or an argument matches.
#pragma once

inline bool equal_ignoring_ascii_case(const char *left, const char *right) {
    const auto lower = [](char character) {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                    : character;
    };
    for (; *left != '\0' && *right != '\0'; ++left, ++right) {
        if (lower(*left) != lower(*right)) {
            return false;
        }
    }
    return *left == *right;
}
