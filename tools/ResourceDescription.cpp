/*
 * Turns the text of a resource description into a list of entries, line by line. The first word of
 * a line picks the statement, which either opens a new entry or appends bytes to the last one;
 * inside an icon, lines skip the tokenizer and are read as hex rows until its end. Mistakes are
 * thrown as SyntaxError and caught in the one public function, which adds the line number the
 * parser holds. Finish has to follow the last line, since only it notices an icon left open or a
 * last resource without data.
 */
#include "ResourceDescription.h"

#include <cctype>
#include <charconv>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// The limit for a single statement; several in a row may add up to more.
const uint64 kMaxZeros = 16 * 1024 * 1024;
const int64 kMaxIconSize = 256;

// A mistake in the text, at the line being read.
struct SyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text is kept without its quotes and with escapes resolved, so kind alone tells a quoted "16"
// from the number 16.
struct Token {
    enum Kind { Word, String, TypeCode } kind;
    std::string text;
};

// Returns -1 for anything but a hex digit; both letter cases count.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(tolower(uint8(c)));
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// Expects at just past the backslash and leaves it just past the escape.
std::string ReadEscape(const std::string& line, size_t& at)
{
    if (at >= line.size())
        throw SyntaxError("unterminated string");
    char c = line[at++];
    switch (c) {
    case '\\':
        return "\\";
    case '"':
        return "\"";
    case 'n':
        return "\n";
    case 't':
        return "\t";
    case 'r':
        return "\r";
    case '0':
        // Built by length, as a plain "\0" literal would convert to an empty string.
        return std::string(1, '\0');
    case 'x': {
        // A digit past the end of the line counts as -1, so a cut-off escape is refused. \x41
        // gives 4 × 16 + 1 = 65.
        int high = at < line.size() ? HexValue(line[at]) : -1;
        int low = at + 1 < line.size() ? HexValue(line[at + 1]) : -1;
        if (high < 0 || low < 0)
            throw SyntaxError("\\x needs two hex digits");
        at += 2;
        return std::string(1, char(high * 16 + low));
    }
    default:
        throw SyntaxError(std::string("unknown escape \\") + c);
    }
}

Token ReadQuoted(const std::string& line, size_t& at)
{
    char quote = line[at++];
    Token token { quote == '"' ? Token::String : Token::TypeCode, {} };
    while (true) {
        if (at >= line.size())
            throw SyntaxError(quote == '"' ? "unterminated string" : "unterminated type code");
        char c = line[at++];
        if (c == quote)
            return token;
        // Within single quotes a backslash is an ordinary character.
        if (c == '\\' && quote == '"')
            token.text += ReadEscape(line, at);
        else
            token.text += c;
    }
}

std::vector<Token> Tokenize(const std::string& line)
{
    std::vector<Token> tokens;
    size_t at = 0;
    while (true) {
        while (at < line.size() && isspace(uint8(line[at])))
            at++;
        if (at >= line.size() || line[at] == '#')
            return tokens;
        if (line[at] == '"' || line[at] == '\'') {
            tokens.push_back(ReadQuoted(line, at));
            continue;
        }
        size_t start = at;
        // A word ends at a double quote but not at a single one: string"a" is two tokens,
        // resource'ICON' is one.
        while (at < line.size() && !isspace(uint8(line[at])) && line[at] != '#' && line[at] != '"')
            at++;
        tokens.push_back({ Token::Word, line.substr(start, at - start) });
    }
}

int64 ParseInteger(const Token& token, int64 low, int64 high, const char* what)
{
    const std::string& text = token.text;
    bool negative = !text.empty() && text[0] == '-';
    size_t start = negative ? 1 : 0;
    int base = 10;
    // from_chars doesn't accept a 0x prefix, so it is stepped over here; a bare "0x" then leaves
    // nothing and is refused.
    if (text.compare(start, 2, "0x") == 0 || text.compare(start, 2, "0X") == 0) {
        base = 16;
        start += 2;
    }
    uint64 magnitude = 0;
    const char* end = text.data() + text.size();
    // Parsing into an unsigned type refuses a second minus sign, and stop must reach the end, so
    // "--5" and "12a" both fail.
    auto [stop, failure] = std::from_chars(text.data() + start, end, magnitude, base);
    if (token.kind != Token::Word || start == text.size() || failure != std::errc() || stop != end)
        throw SyntaxError(std::string("bad ") + what + " '" + text + "'");
    // The first test keeps the conversion to int64 and the negation from overflowing.
    if (magnitude > uint64(INT64_MAX) || (negative ? -int64(magnitude) < low : int64(magnitude) > high))
        throw SyntaxError(std::string(what) + " " + text + " is out of range " + std::to_string(low) + " to "
            + std::to_string(high));
    return negative ? -int64(magnitude) : int64(magnitude);
}

// The counts include the directive itself.
void ExpectCount(const std::vector<Token>& tokens, size_t low, size_t high, const char* usage)
{
    if (tokens.size() < low || tokens.size() > high)
        throw SyntaxError(std::string("expected ") + usage);
}

class Parser {
public:
    explicit Parser(std::vector<kit::ResourceEntry>* entries)
        : fEntries(entries)
    {
    }

    void Line(const std::string& line, int number);
    void Finish();
    // The line a mistake was found on.
    int ErrorLine() const { return fLine; }

private:
    void Statement(const std::vector<Token>& tokens);
    void Resource(const std::vector<Token>& tokens);
    kit::ResourceEntry& Current(const std::string& directive);
    void IconRow(const std::string& line);
    void IconEnd();

    std::vector<kit::ResourceEntry>* fEntries;
    // Moved back to an earlier line when the mistake began there, such as an icon never closed.
    int fLine = 0;
    int fResourceLine = 0;
    // Both maps hold the line of first use, for the duplicate messages.
    std::map<std::pair<uint32, int32>, int> fIdLines;
    std::map<std::pair<uint32, std::string>, int> fNameLines;
    // The icon being read: its size (0 when none), the line it started on, and the rows read so far.
    int64 fIconSize = 0;
    int fIconLine = 0;
    int64 fIconRows = 0;
};

void Parser::Line(const std::string& rawLine, int number)
{
    fLine = number;
    std::string line = rawLine;
    // getline splits at '\n' only, so a CRLF line still carries its '\r'.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (fIconSize > 0) {
        IconRow(line);
        return;
    }
    std::vector<Token> tokens = Tokenize(line);
    if (!tokens.empty())
        Statement(tokens);
}

void Parser::Statement(const std::vector<Token>& tokens)
{
    const std::string& directive = tokens[0].text;
    if (tokens[0].kind != Token::Word)
        throw SyntaxError("expected a directive, found a quoted text");
    if (directive == "resource") {
        Resource(tokens);
    } else if (directive == "string") {
        ExpectCount(tokens, 2, 2, "string \"TEXT\"");
        if (tokens[1].kind != Token::String)
            throw SyntaxError("string needs its text in double quotes");
        std::vector<uint8>& data = Current(directive).data;
        data.insert(data.end(), tokens[1].text.begin(), tokens[1].text.end());
        // Because of this byte even an empty string counts as data.
        data.push_back(0);
    } else if (directive == "zeros") {
        ExpectCount(tokens, 2, 2, "zeros COUNT");
        int64 count = ParseInteger(tokens[1], 0, kMaxZeros, "byte count");
        std::vector<uint8>& data = Current(directive).data;
        // A count of 0 adds nothing, so a resource with only that is still reported as having no
        // data.
        data.insert(data.end(), size_t(count), 0);
    } else if (directive == "int32") {
        ExpectCount(tokens, 2, 2, "int32 VALUE");
        // The range covers signed and unsigned values; -1 and 4294967295 both give four bytes of
        // FF.
        uint32 value = uint32(ParseInteger(tokens[1], INT32_MIN, UINT32_MAX, "int32 value"));
        std::vector<uint8>& data = Current(directive).data;
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back(uint8(value >> shift));
    } else if (directive == "icon") {
        ExpectCount(tokens, 2, 2, "icon SIZE");
        // Called only for its check: IconRow uses the last entry without asking whether there is
        // one.
        Current(directive);
        // The minimum is 1 because 0 means that no icon is open.
        fIconSize = ParseInteger(tokens[1], 1, kMaxIconSize, "icon size");
        fIconLine = fLine;
        fIconRows = 0;
    } else if (directive == "end") {
        throw SyntaxError("'end' without an icon");
    } else {
        throw SyntaxError("unknown directive '" + directive + "'");
    }
}

void Parser::Resource(const std::vector<Token>& tokens)
{
    ExpectCount(tokens, 3, 4, "resource 'TYPE' ID \"NAME\"");
    if (tokens[1].kind != Token::TypeCode || tokens[1].text.size() != 4)
        throw SyntaxError("resource type must be four characters in single quotes, like 'ICON'");
    if (tokens.size() == 4 && tokens[3].kind != Token::String)
        throw SyntaxError("resource name must be in double quotes");
    // A new resource closes the one before it, so that one's missing data is noticed here and
    // reported at its own line.
    if (!fEntries->empty() && fEntries->back().data.empty()) {
        fLine = fResourceLine;
        throw SyntaxError("resource has no data");
    }

    kit::ResourceEntry entry;
    // The first character ends up in the top byte: 'ICON' becomes 0x49434F4E.
    for (char c : tokens[1].text)
        entry.type = entry.type << 8 | uint8(c);
    entry.id = int32(ParseInteger(tokens[2], INT32_MIN, INT32_MAX, "resource id"));
    if (tokens.size() == 4)
        entry.name = tokens[3].text;
    std::string label = kit::TypeCodeString(entry.type) + " " + std::to_string(entry.id);
    // emplace leaves an existing key alone, so on a duplicate id points at the first use and its
    // line.
    auto [id, newId] = fIdLines.emplace(std::make_pair(entry.type, entry.id), fLine);
    if (!newId)
        throw SyntaxError(
            "duplicate resource " + label + " (first at line " + std::to_string(id->second) + ")");
    // Resources without a name are exempt, so one type may have several.
    if (!entry.name.empty()) {
        auto [name, newName] = fNameLines.emplace(std::make_pair(entry.type, entry.name), fLine);
        if (!newName)
            throw SyntaxError("duplicate name \"" + entry.name + "\" for type "
                + kit::TypeCodeString(entry.type) + " (first at line " + std::to_string(name->second) + ")");
    }
    fResourceLine = fLine;
    // Growing the list may move its entries, so a reference from Current must not be kept past its
    // statement.
    fEntries->push_back(std::move(entry));
}

kit::ResourceEntry& Parser::Current(const std::string& directive)
{
    if (fEntries->empty())
        throw SyntaxError("'" + directive + "' before any 'resource'");
    return fEntries->back();
}

void Parser::IconRow(const std::string& line)
{
    std::string row;
    for (char c : line.substr(0, line.find('#'))) {
        if (!isspace(uint8(c)))
            row += c;
    }
    // Blank and comment lines don't count as rows.
    if (row.empty())
        return;
    // Tested before the digits, since 'n' is not one and would be refused.
    if (row == "end") {
        IconEnd();
        return;
    }
    for (char c : row) {
        if (HexValue(c) < 0)
            throw SyntaxError(
                std::string("bad hex digit '") + c + "' in icon row " + std::to_string(fIconRows + 1));
    }
    // Two digits per pixel: a 16 icon needs 32 in each row.
    if (int64(row.size()) != 2 * fIconSize)
        throw SyntaxError("icon row " + std::to_string(fIconRows + 1) + " has " + std::to_string(row.size())
            + " hex digits, expected " + std::to_string(2 * fIconSize));
    if (fIconRows == fIconSize)
        throw SyntaxError("icon has more than " + std::to_string(fIconSize) + " rows");
    std::vector<uint8>& data = fEntries->back().data;
    for (size_t i = 0; i < row.size(); i += 2)
        data.push_back(uint8(HexValue(row[i]) * 16 + HexValue(row[i + 1])));
    fIconRows++;
}

void Parser::IconEnd()
{
    // Extra rows were refused as they came, so only missing ones get this far.
    if (fIconRows != fIconSize)
        throw SyntaxError(
            "icon has " + std::to_string(fIconRows) + " rows, expected " + std::to_string(fIconSize));
    // Sends the next line back to the tokenizer.
    fIconSize = 0;
}

void Parser::Finish()
{
    if (fIconSize > 0) {
        fLine = fIconLine;
        throw SyntaxError("icon has no 'end'");
    }
    if (!fEntries->empty() && fEntries->back().data.empty()) {
        fLine = fResourceLine;
        throw SyntaxError("resource has no data");
    }
}

} // namespace

bool ParseResourceDescription(const std::string& text, const std::string& fileName,
    std::vector<kit::ResourceEntry>* entries, std::string* error)
{
    // Collected apart from the caller's list, which stays as it was if a mistake is found.
    std::vector<kit::ResourceEntry> parsed;
    Parser parser(&parsed);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    try {
        while (std::getline(lines, line))
            parser.Line(line, ++number);
        parser.Finish();
    } catch (const SyntaxError& mistake) {
        *error = fileName + ":" + std::to_string(parser.ErrorLine()) + ": " + mistake.what();
        return false;
    }
    *entries = std::move(parsed);
    return true;
}
