/*
 * Turns failures from several sources into one set of kinds, and kinds into codes and messages,
 * through a single constant table. A lookup is an index computed from the enum value, which works
 * because a compile-time check holds the rows to the enum's order. Picture errors and the reader's
 * fixed texts are first mapped to a kind; the kind's row then gives the message key, which the
 * catalogue turns into the wanted language. Reader and renderer texts that match nothing known
 * come back as UTF-8. Nothing here changes at run time, so no call has to come before another.
 */
#include "lang/error_kinds.h"

#include <iterator>

#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "render/draw_barcode.h"
#include "symbology/utf8.h"

namespace tarvelon {
namespace {

// A row's place follows from its kind's value, so a new kind goes in at the same position here as
// in the enum. The element count and check character rows share one source text; the third
// argument of Msg keeps their keys apart.
constexpr ErrorKindRow kRows[] = {
    {ErrorKind::NoSymbol, "no_symbol", "no-symbol", Msg("reader", "错误: 条码区域空白"),
     Msg("help", "nothing that looks like bars")},
    {ErrorKind::Unrecognised, "unrecognised", "unrecognised", Msg("reader", "错误: 条码不能识别"),
     Msg("help", "bars, but not two widths of bars and of spaces")},
    {ErrorKind::ElementCount, "element_count", "element-count",
     Msg("reader", "错误: 条码校验", "element count"),
     Msg("help", "the bars make no whole characters (a stop character cut off)")},
    {ErrorKind::UnknownCharacter, "unknown_character", "unknown-character",
     Msg("reader", "错误: 条码格式无效"), Msg("help", "a character that Code 39 does not have")},
    {ErrorKind::StartWithoutStop, "start_without_stop", "start-without-stop",
     Msg("reader", "错误: 条码无效"), Msg("help", "not framed by start and stop characters")},
    {ErrorKind::CheckCharacterWrong, "check_character_wrong", "check-character-wrong",
     Msg("reader", "错误: 条码校验", "check character"),
     Msg("help", "symbols read, none with a right check character (--check)")},
    {ErrorKind::NoSuchFile, "no_such_file", "no-such-file", Msg("error", "no such file"),
     Msg("help", "the file does not exist")},
    {ErrorKind::IsDirectory, "is_directory", "is-directory", Msg("error", "is a directory"),
     Msg("help", "a folder was given for a file")},
    {ErrorKind::Unreadable, "unreadable", "unreadable",
     Msg("error", "cannot be opened for reading"),
     Msg("help", "no permission, or the system failed to read")},
    {ErrorKind::EmptyFile, "empty_file", "empty-file", Msg("error", "empty file"),
     Msg("help", "a file or standard input without bytes")},
    {ErrorKind::NotAPicture, "not_a_picture", "not-a-picture", Msg("error", "not a picture"),
     Msg("help", "none of the formats read here")},
    {ErrorKind::Truncated, "truncated", "truncated", Msg("error", "corrupt or truncated picture"),
     Msg("help", "a picture file that is damaged or cut short")},
    {ErrorKind::TooLarge, "too_large", "too-large", Msg("error", "picture too large"),
     Msg("help", "over the picture limits (pixels, a side, or the file's size)")},
    {ErrorKind::NoSuchPage, "no_such_page", "no-such-page", Msg("error", "no such page"),
     Msg("help", "a page asked for with --pages that the file does not have")},
    {ErrorKind::UnreadableDocument, "unreadable_document", "unreadable-document",
     Msg("error", "the document cannot be read"),
     Msg("help", "a TIFF or PDF that is damaged or cut short")},
    {ErrorKind::PageTooComplex, "page_too_complex", "page-too-complex",
     Msg("error", "page too complex"), Msg("help", "a page over its rendering time or memory")},
    {ErrorKind::WriteFailed, "write_failed", "write-failed", Msg("error", "cannot be written"),
     Msg("help", "the output could not be written; nothing was left in its place")},
    {ErrorKind::OutOfMemory, "out_of_memory", "out-of-memory", Msg("error", "out of memory"),
     Msg("help", "the picture's working copy could not be had")},
    {ErrorKind::InvalidPicture, "invalid_picture", "invalid-picture",
     Msg("error", "not a picture of 1, 3 or 4 channels"),
     Msg("help", "a picture in memory of no pixels")},
    {ErrorKind::InvalidOption, "invalid_option", "invalid-option",
     Msg("error", "option out of range"), Msg("help", "an option out of its range")},
    {ErrorKind::InvalidCharacter, "invalid_character", "invalid-character",
     Msg("render", "%1 字符无效"), Msg("help", "data holds a character Code 39 cannot draw")},
    {ErrorKind::NoData, "no_data", "no-data", Msg("error", "no data to draw"),
     Msg("help", "nothing to draw")},
    {ErrorKind::Encrypted, "encrypted", "encrypted",
     Msg("error", "encrypted PDF: it needs a password"),
     Msg("help", "a PDF that needs a password")},
    {ErrorKind::VariantWrongCheck, "variant_wrong_check", "variant-wrong-check",
     Msg("error", "wrong check digit"),
     Msg("help", "a variant's check digit or character that is not right")},
    {ErrorKind::VariantWrongLength, "variant_wrong_length", "variant-wrong-length",
     Msg("error", "wrong length"), Msg("help", "the variant's characters, too few or too many")},
    {ErrorKind::VariantBadCharacter, "variant_bad_character", "variant-bad-character",
     Msg("error", "character outside the variant's set"),
     Msg("help", "a character the variant does not have, or in the wrong place")},
    {ErrorKind::VariantOutOfRange, "variant_out_of_range", "variant-out-of-range",
     Msg("error", "value out of range"), Msg("help", "a Code 32 number above 999999999")},
    {ErrorKind::NotVariant, "not_variant", "not-variant", Msg("error", "not that variant"),
     Msg("help", "characters without the variant's shape")},
    {ErrorKind::WrongPassword, "wrong_password", "wrong-password",
     Msg("error", "encrypted PDF: the password is wrong"),
     Msg("help", "an encrypted PDF that the password given does not open")},
};

// The reader's bare word has no kind, so its key stands outside the table and ReaderTextIn uses it
// directly.
constexpr MessageKey kBareErrorKey = Msg("reader", "错误");

// Each code is its name with hyphens: one identifier, two spellings.
constexpr bool SameIdentifier(const char* name, const char* code) {
    // Runs while either string has characters left. If one ends first, its terminating zero meets
    // a character of the other and the answer is false, so neither pointer moves past its end:
    // "too" against "too-large" stops at the fourth step, zero against '_'.
    for (; *name || *code; ++name, ++code) {
        if (*name != (*code == '-' ? '_' : *code)) return false;
    }
    return true;
}
// The first row must hold the value after None and each next row one more, which rules out gaps,
// duplicates and swapped rows.
constexpr bool RowsInOrder() {
    int expected = int(ErrorKind::None) + 1;
    for (const ErrorKindRow& row : kRows) {
        if (int(row.kind) != expected++ || !SameIdentifier(row.name, row.code)) return false;
    }
    return true;
}
// Evaluated while compiling, so a misplaced row stops the build instead of giving a kind the
// message of its neighbour.
static_assert(RowsInOrder(), "one row per ErrorKind, in the enum's order, code = name");

}  // namespace

// The span views a constant array of static storage, so it stays valid for the whole run.
std::span<const ErrorKindRow> ErrorKindRows() { return kRows; }

const ErrorKindRow* FindErrorKind(ErrorKind kind) {
    // Counts on None being 0: value 1 lies at index 0, and None gives -1, which the range test
    // turns into null.
    const int index = int(kind) - 1;
    if (index < 0 || index >= int(std::size(kRows))) return nullptr;
    return &kRows[index];
}

// The names differ on the two sides: Corrupt, for one, becomes Truncated, whose message speaks of
// both damage and a short file.
ErrorKind KindOfPictureError(PictureError error) {
    switch (error) {
        case PictureError::None:
            return ErrorKind::None;
        case PictureError::Missing:
            return ErrorKind::NoSuchFile;
        case PictureError::IsDirectory:
            return ErrorKind::IsDirectory;
        case PictureError::Unreadable:
            return ErrorKind::Unreadable;
        case PictureError::NotAPicture:
            return ErrorKind::NotAPicture;
        case PictureError::TooLarge:
            return ErrorKind::TooLarge;
        case PictureError::Corrupt:
            return ErrorKind::Truncated;
        case PictureError::TooComplex:
            return ErrorKind::PageTooComplex;
    }
    // Reached by a value without a case above. The switch has no default, so a compiler that warns
    // of unhandled enumerators can point to a new PictureError here.
    return ErrorKind::Unreadable;
}

const char* ErrorKindCode(ErrorKind kind) {
    // None has no row, so without this test it would come out as "unknown".
    if (kind == ErrorKind::None) return "none";
    const ErrorKindRow* row = FindErrorKind(kind);
    return row ? row->code : "unknown";
}

std::string ErrorKindText(ErrorKind kind, Language language) {
    const ErrorKindRow* row = FindErrorKind(kind);
    // A value outside the enum gives the empty string too, just as None does.
    if (!row) return {};
    // The refused character stands as "#" where no datum is at hand.
    if (kind == ErrorKind::InvalidCharacter) return FormatMessage(Tr(row->message, language), {"#"});
    return std::string(Tr(row->message, language));
}

std::string RendererTextIn(std::u16string_view text, Language language) {
    // The strict comparison keeps the suffix alone from counting as a refusal, since it would
    // leave no character to name; such a text goes on to the plain conversion.
    if (text.size() > kInvalidCharSuffix.size() && text.ends_with(kInvalidCharSuffix)) {
        const std::string character = ToUtf8(text.substr(0, text.size() - kInvalidCharSuffix.size()));
        // The row is used without a null test because the table holds one for InvalidCharacter.
        return FormatMessage(Tr(FindErrorKind(ErrorKind::InvalidCharacter)->message, language),
                             {character});
    }
    return ToUtf8(text);
}

ErrorKind ReaderFailureKind(std::u16string_view text, bool symbolsRead) {
    // Tested first because it overrides the text: kErrorCheck gives CheckCharacterWrong when
    // symbols were read and ElementCount when none were.
    if (symbolsRead) return ErrorKind::CheckCharacterWrong;
    if (text == kErrorUnrecognised) return ErrorKind::Unrecognised;
    if (text == kErrorCheck) return ErrorKind::ElementCount;
    if (text == kErrorFormat) return ErrorKind::UnknownCharacter;
    if (text == kErrorInvalid) return ErrorKind::StartWithoutStop;
    // The blank text ends here, and so does any text not matched above.
    return ErrorKind::NoSymbol;
}

std::string ReaderTextIn(std::u16string_view text, Language language) {
    if (text == kBareError) return std::string(Tr(kBareErrorKey, language));
    // Only these texts go through the kinds, since ReaderFailureKind would turn any other into
    // NoSymbol and lose its wording.
    if (text == kErrorBlank || text == kErrorUnrecognised || text == kErrorCheck ||
        text == kErrorFormat || text == kErrorInvalid)
        return ErrorKindText(ReaderFailureKind(text, false), language);
    return ToUtf8(text);
}

}  // namespace tarvelon
