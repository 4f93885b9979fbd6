/*
 * Scans C++ source text for the bodies between ROUTINE(name) and END_ROUTINE(name) and reports two
 * kinds of local variable in them: static ones that are not constexpr, and non-static ones
 * declared without an initialiser. The text is first cut into tokens, the bodies are then found by
 * their marker tokens, and a BodyChecker splits each body into statements and tests each for a
 * declaration. There is no real parse: a statement counts as a declaration by the shape of its
 * tokens, with no knowledge of which names are types. Findings and the count of complete routines
 * gather in one GuardResult that the checker holds by reference.
 */
#include "tools/routine_guard/routine_guard.h"

#include <cctype>
#include <cstddef>
#include <set>

namespace {

enum TokenKind { identifier, number, literal, punctuation };

// A literal's text stays empty, so quoted words can never match a keyword, a bracket or a routine
// marker. The line counts from 1 and is where the token begins.
struct Token {
    TokenKind kind;
    std::string text;
    int line;
};

// The cast matters: isalpha and isalnum are undefined for negative char values, which bytes above
// 127 can be.
bool identifier_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identifier_part(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text as tokens: identifiers, numbers, literals (their contents dropped)
// and punctuation, one character each except "::" and "->".
std::vector<Token> tokens_of(const std::string& text) {
    std::vector<Token> tokens;
    int line = 1;
    // True until something other than white space is met on the line, so an indented # still
    // starts a directive while a later # is plain punctuation.
    bool line_start = true;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\n') {
            line++;
            line_start = true;
            i++;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            i++;
            continue;
        }
        if (c == '#' && line_start) {
            // A preprocessor line, with its continuations.
            while (i < n && text[i] != '\n') {
                // The backslash is stepped over here and the newline below, so the directive runs
                // on. An uncontinued newline is left for the main loop, which counts it and sets
                // line_start again.
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                    line++;
                    i++;
                }
                i++;
            }
            continue;
        }
        line_start = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') i++;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) {
                if (text[i] == '\n') line++;
                i++;
            }
            // Clamped to the end of the text, for a comment that is never closed.
            i = i + 2 < n ? i + 2 : n;
            continue;
        }
        if (c == '"' || c == '\'') {
            int start_line = line;
            i++;
            while (i < n && text[i] != c && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
            i++;
            tokens.push_back({literal, "", start_line});
            continue;
        }
        if (identifier_start(c)) {
            size_t start = i;
            while (i < n && identifier_part(text[i])) i++;
            // A raw string literal: R"delimiter( ... )delimiter".
            if (i < n && text[i] == '"' && text.compare(start, i - start, "R") == 0) {
                size_t open = text.find('(', i);
                if (open == std::string::npos) break;
                // For R"x(a)x" this takes "x( and turns it into the closing mark )x" by replacing
                // its first and last characters. Quotes, backslashes and newlines inside the raw
                // string therefore do not end it.
                std::string close = text.substr(i, open - i + 1);   // "delimiter(
                close.front() = ')';
                close.back() = '"';
                size_t end = text.find(close, open);
                end = end == std::string::npos ? n : end + close.size();
                tokens.push_back({literal, "", line});
                // Counted after the push, so that the token keeps the line on which the literal
                // starts.
                for (size_t k = i; k < end; k++)
                    if (text[k] == '\n') line++;
                i = end;
                continue;
            }
            tokens.push_back({identifier, text.substr(start, i - start), line});
            continue;
        }
        // The quote is accepted as a digit separator: in 1'000 it would otherwise open a character
        // literal and swallow the code behind it.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i;
            while (i < n && (identifier_part(text[i]) || text[i] == '.' || text[i] == '\'')) i++;
            tokens.push_back({number, text.substr(start, i - start), line});
            continue;
        }
        // Kept whole so that a lone ":" can be read as the end of a label, and so that the ">" of
        // "->" does not close a template argument list.
        if ((c == ':' && i + 1 < n && text[i + 1] == ':') || (c == '-' && i + 1 < n && text[i + 1] == '>')) {
            tokens.push_back({punctuation, text.substr(i, 2), line});
            i += 2;
            continue;
        }
        tokens.push_back({punctuation, std::string(1, c), line});
        i++;
    }
    return tokens;
}

bool is(const Token& t, const char* text) { return t.text == text && t.kind != literal; }

// Words that begin a statement that declares nothing.
const std::set<std::string> statement_words = {
    "return", "goto", "break", "continue", "throw", "delete", "using", "typedef", "namespace",
    "co_return", "co_yield", "co_await", "asm", "static_assert", "new", "sizeof", "this", "true", "false", "nullptr",
};

// Declaration specifiers that come with or without a type name.
const std::set<std::string> specifier_words = {
    "const", "volatile", "constexpr", "constinit", "static", "extern", "register", "thread_local", "mutable", "inline",
    "unsigned", "signed", "struct", "class", "enum", "union", "typename",
};

// Built-in type words; several may follow each other ("unsigned long long").
const std::set<std::string> builtin_type_words = {"int", "long", "short", "char", "bool", "float", "double",
                                                   "void", "auto", "wchar_t", "char8_t", "char16_t", "char32_t"};

// The index after the balanced group that opens at `i` ("(", "[", "{" or "<").
size_t skip_group(const std::vector<Token>& t, size_t i, size_t end) {
    // Only the opening kind of bracket is counted. As ">>" arrives as two tokens,
    // vector<vector<int>> closes both levels. A group that never closes yields `end`.
    const std::string open = t[i].text;
    const std::string close = open == "(" ? ")" : open == "[" ? "]" : open == "{" ? "}" : ">";
    int depth = 0;
    for (; i < end; i++) {
        if (t[i].kind != punctuation) continue;
        if (t[i].text == open) depth++;
        if (t[i].text == close && --depth == 0) return i + 1;
    }
    return end;
}

// Checks one routine body. It keeps references to the tokens, the name and the result, so all
// three must outlive it.
class BodyChecker {
  public:
    BodyChecker(const std::vector<Token>& tokens, const std::string& routine, GuardResult& result)
        : t_(tokens), routine_(routine), result_(result) {}

    // The body's tokens are [begin, end).
    void check(size_t begin, size_t end) {
        size_t start = begin;
        // While either depth is above zero a ";" ends nothing, which keeps a for header in one
        // piece. In `int a[2] = {1, 2};` the brace follows "=", so braces goes to 1 and back to 0,
        // and the ";" then hands over the whole declaration.
        int parens = 0;   // ( and [ depth
        int braces = 0;   // initialiser and lambda braces inside a statement
        for (size_t i = begin; i < end; i++) {
            const Token& k = t_[i];
            if (k.kind != punctuation) continue;
            const std::string& p = k.text;
            if (p == "(" || p == "[") parens++;
            else if (p == ")" || p == "]") parens--;
            else if (p == "{") {
                if (parens == 0 && braces == 0 && opens_block(start, i)) {
                    // What precedes a block is handed over too, usually a bare header such as `if
                    // (x)`, in which statement_proper finds nothing left to check.
                    statement(start, i);
                    start = i + 1;
                } else {
                    braces++;
                }
            } else if (p == "}") {
                if (braces > 0) {
                    braces--;
                } else if (parens == 0) {
                    statement(start, i);
                    start = i + 1;
                }
            } else if (p == ";" && parens == 0 && braces == 0) {
                statement(start, i);
                start = i + 1;
            }
        }
        // The tokens behind the last ";" or "}"; an empty range is harmless.
        statement(start, end);
    }

  private:
    const std::vector<Token>& t_;
    const std::string& routine_;
    GuardResult& result_;

    void report(int line, const std::string& what) { result_.findings.push_back({routine_, line, what}); }

    // A "{" opens a block unless it belongs to the statement before it (an
    // initialiser after "=" or a name, a lambda's body).
    bool opens_block(size_t start, size_t brace) const {
        if (brace == start) return true;
        const Token& before = t_[brace - 1];
        if (before.kind == punctuation) return before.text == ")" || before.text == ":";
        return before.text == "else" || before.text == "do" || before.text == "try";
    }

    // Passes over what may stand before the statement proper: labels, case
    // labels, else, do and the headers of if, for, while and switch.
    size_t statement_proper(size_t i, size_t end) const {
        // Loops because prefixes stack: `case 3: if (a) int x = 1;` is reduced to the part from
        // `int`. A result of `end` means that no statement is left. Headers are skipped whole, so
        // the variable of a range-for, which has no initialiser of its own, is not reported.
        for (;;) {
            if (i >= end) return end;
            const Token& k = t_[i];
            if (k.kind == identifier && (k.text == "else" || k.text == "do" || k.text == "try")) {
                i++;
                continue;
            }
            if (k.kind == identifier && (k.text == "if" || k.text == "for" || k.text == "while" ||
                                         k.text == "switch" || k.text == "catch")) {
                size_t j = i + 1;
                if (j < end && is(t_[j], "constexpr")) j++;
                if (j < end && is(t_[j], "(")) {
                    i = skip_group(t_, j, end);
                    continue;
                }
                return end;
            }
            if (k.kind == identifier && (k.text == "case" || k.text == "default")) {
                size_t j = i + 1;
                while (j < end && !(t_[j].kind == punctuation && t_[j].text == ":")) j++;
                i = j + 1;
                continue;
            }
            if (k.kind == identifier && i + 1 < end && is(t_[i + 1], ":")) {
                i += 2;   // a label
                continue;
            }
            return i;
        }
    }

    // Reads specifiers and a type, then the declarators. `int a = 1, b;` takes `int` as the type,
    // passes a's initialiser up to the comma and reports b.
    void statement(size_t begin, size_t end) {
        size_t i = statement_proper(begin, end);
        if (i >= end) return;
        if (t_[i].kind != identifier || statement_words.count(t_[i].text)) return;

        // Declaration specifiers and one type name.
        bool is_static = false, is_constexpr = false, named_type = false, builtin = false;
        int static_line = 0;
        for (; i < end; i++) {
            const Token& k = t_[i];
            if (k.kind != identifier) break;
            if (specifier_words.count(k.text)) {
                if (k.text == "static") {
                    is_static = true;
                    static_line = k.line;
                }
                if (k.text == "constexpr") is_constexpr = true;
                continue;
            }
            if (builtin_type_words.count(k.text)) {
                builtin = true;
                continue;
            }
            // After a type, the next plain identifier must be the declared name; built-in words
            // are tested earlier so that `unsigned long long n` stays one type.
            if (named_type || builtin) break;   // the declarator's name
            // A type name, maybe qualified and with template arguments.
            named_type = true;
            while (i + 2 < end && is(t_[i + 1], "::") && t_[i + 2].kind == identifier) i += 2;
            // One less than the index after the group, because the loop's own i++ follows.
            if (i + 1 < end && is(t_[i + 1], "<")) i = skip_group(t_, i + 1, end) - 1;
        }
        // Reported before any declarator is read, and once per statement however many names it
        // declares.
        if (is_static && !is_constexpr) report(static_line, "static local");
        if (!named_type && !builtin) return;

        // Declarators: pointers and references, the name, array bounds, an
        // initialiser; separated by commas.
        for (;;) {
            while (i < end && (is(t_[i], "*") || is(t_[i], "&") || is(t_[i], "const"))) i++;
            // An assignment or call ends here: in `x = 5` the x was taken for a type name, and "="
            // cannot be a declarator's name.
            if (i >= end || t_[i].kind != identifier) return;   // no declaration
            const Token& name = t_[i++];
            while (i < end && is(t_[i], "[")) i = skip_group(t_, i, end);
            bool initialised = false;
            if (i < end && (is(t_[i], "=") || is(t_[i], "{") || is(t_[i], "("))) {
                initialised = true;
                // On to the comma that ends this declarator.
                int depth = 0;
                // Commas inside brackets belong to the initialiser: in `int a = f(1, 2), b = 3`
                // only the second comma is met at depth 0.
                for (; i < end; i++) {
                    const Token& k = t_[i];
                    if (k.kind != punctuation) continue;
                    if (k.text == "(" || k.text == "[" || k.text == "{") depth++;
                    if (k.text == ")" || k.text == "]" || k.text == "}") depth--;
                    if (k.text == "," && depth == 0) break;
                }
            }
            // For example `a * b + c`, which looks like a pointer declaration up to the "+".
            if (i < end && !is(t_[i], ",")) return;   // not a declaration after all
            if (!initialised && !is_static)
                report(name.line, "host local '" + name.text + "' without an initialiser");
            if (i >= end) return;
            i++;
        }
    }
};

}  // namespace

// Bodies are matched by name, so an END_ROUTINE with another name is passed over as part of the
// body. A routine without its end adds a finding, is not counted and stops the scan, since the
// extent of its body is unknown.
GuardResult check_routine_bodies(const std::string& text) {
    GuardResult result;
    std::vector<Token> t = tokens_of(text);
    for (size_t i = 0; i + 3 < t.size(); i++) {
        if (!(is(t[i], "ROUTINE") && is(t[i + 1], "(") && t[i + 2].kind == identifier && is(t[i + 3], ")")))
            continue;
        const std::string name = t[i + 2].text;
        size_t begin = i + 4, end = begin;
        while (end + 3 < t.size() &&
               !(is(t[end], "END_ROUTINE") && is(t[end + 1], "(") && t[end + 2].text == name && is(t[end + 3], ")")))
            end++;
        if (end + 3 >= t.size()) {
            result.findings.push_back({name, t[i].line, "ROUTINE without its END_ROUTINE"});
            return result;
        }
        result.routines++;
        BodyChecker(t, name, result).check(begin, end);
        // At the closing parenthesis of END_ROUTINE; the loop's i++ moves past it.
        i = end + 3;
    }
    return result;
}
