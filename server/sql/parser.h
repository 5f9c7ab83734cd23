#pragma once
#include "ast.h"
#include "tokenizer.h"

namespace corvexa::sql {

// Recursive-descent parser of one statement (a trailing ';' is allowed).
class Parser {
public:
    static std::unique_ptr<Statement> parse(const QString& text, SqlError& error);

    // Nested parentheses, sub-selects and the like.
    static constexpr int kMaxDepth = 200;
    // Levels of the syntax tree: an operator chain parsed in a loop still
    // makes one level per operator ("1+1+…", "a Or b Or …").
    static constexpr int kMaxHeight = 500;
    static constexpr int kMaxLength = 1 << 20;
};

} // namespace corvexa::sql
