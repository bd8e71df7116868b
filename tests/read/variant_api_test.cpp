// The Code 39 family through the public API: each variant drawn and read back with its
// meaning, in both geometries; what a named variant, HIBC and auto report; every refusal
// with its own ErrorKind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvelon/tarvelon.h"

namespace tarvelon {
namespace {

ReadOptions Asking(Variant variant, bool check = false, bool fullAscii = false) {
    ReadOptions options;
    options.variant = variant;
    options.check = check;
    options.fullAscii = fullAscii;
    return options;
}

std::string FieldsOf(const Symbol& symbol) {
    std::string out;
    for (const VariantField& field : symbol.fields)
        out += (out.empty() ? "" : " ") + field.name + "=" + field.value;
    return out;
}

struct Example {
    const char* name;
    Variant variant;
    const char* data;
    const char* raw;      // the symbol characters drawn
    const char* meaning;  // what reading them as the variant gives
    const char* fields;
    bool vinPrefix = false;
};

const Example kExamples[] = {
    {"code32", Variant::Code32, "93102846", "VRWRHG", "A931028462", "number=931028462"},
    {"pzn", Variant::Pzn, "1234567", "-12345678", "12345678", "pzn=12345678"},
    {"pzn7", Variant::Pzn7, "123456", "-1234562", "1234562", "pzn=1234562"},
    {"hibc lic", Variant::HibcLic, "A123BJC5D6E71", "+A123BJC5D6E71G", "A123BJC5D6E71",
     "labeler=A123 product=BJC5D6E7 unit=1"},
    {"hibc pas", Variant::HibcPas, "ABC", "+/ABCS", "ABC", "data=ABC"},
    {"logmars", Variant::Logmars, "ABC123", "ABC123$", "ABC123", "data=ABC123"},
    {"vin", Variant::Vin, "1M8GDM9AXKP042788", "1M8GDM9AXKP042788", "1M8GDM9AXKP042788",
     "check=valid"},
    {"vin with prefix", Variant::Vin, "1M8GDM9AXKP042788", "I1M8GDM9AXKP042788",
     "1M8GDM9AXKP042788", "check=valid", true},
};

TEST(LibraryVariants, DrawnAndReadBackWithTheirMeaning) {
    for (const Example& row : kExamples) {
        for (const DrawGeometry geometry : {DrawGeometry::Canvas, DrawGeometry::Print}) {
            SCOPED_TRACE(std::string(row.name) +
                         (geometry == DrawGeometry::Print ? " print" : " canvas"));
            DrawOptions options;
            options.geometry = geometry;
            options.dpi = 200;
            options.variant = row.variant;
            options.vinPrefix = row.vinPrefix;
            const Drawing drawing = Draw(row.data, options);
            ASSERT_TRUE(drawing.ok()) << drawing.message;
            // Asked for, and found by auto; the raw characters as drawn either way.
            for (const Variant asked : {row.variant, Variant::Auto}) {
                // Auto never takes LOGMARS, which any data with a right check would be.
                if (asked == Variant::Auto && row.variant == Variant::Logmars) continue;
                const ReadResult read = Read(drawing.View(), Asking(asked));
                ASSERT_TRUE(read.ok()) << read.message;
                const Symbol& symbol = read.symbols.at(0);
                EXPECT_EQ(symbol.raw, row.raw);
                EXPECT_EQ(symbol.text, row.raw);
                EXPECT_EQ(symbol.variant, row.variant);
                EXPECT_EQ(symbol.meaning, row.meaning);
                EXPECT_EQ(FieldsOf(symbol), row.fields);
                EXPECT_EQ(symbol.variantError, ErrorKind::None);
            }
            // Without a variant a symbol has no meaning beyond its characters.
            const Symbol plain = Read(drawing.View()).symbols.at(0);
            EXPECT_EQ(plain.variant, Variant::None);
            EXPECT_EQ(plain.meaning, "");
            EXPECT_TRUE(plain.fields.empty());
        }
    }
}

// The line under the bars is the standard's: a PNG in print geometry shows "PZN - 12345678",
// which its SVG spells out.
TEST(LibraryVariants, TheLineIsTheStandards) {
    struct Line {
        Variant variant;
        const char* data;
        const char* line;
    };
    for (const Line& row : {Line{Variant::Code32, "93102846", "A931028462"},
                            Line{Variant::Pzn, "1234567", "PZN - 12345678"},
                            Line{Variant::HibcLic, "A123BJC5D6E71", "*+A123BJC5D6E71G*"},
                            Line{Variant::Logmars, "ABC123", "ABC123$"}}) {
        SCOPED_TRACE(row.line);
        DrawOptions options{.geometry = DrawGeometry::Print, .format = DrawFormat::Svg};
        options.variant = row.variant;
        const Drawing drawing = Draw(row.data, options);
        ASSERT_TRUE(drawing.ok()) << drawing.message;
        const std::string svg(drawing.bytes.begin(), drawing.bytes.end());
        EXPECT_NE(svg.find(std::string(">") + row.line + "</text>"), std::string::npos) << svg;
    }
    // On the canvas, a longer line than the data still fits: the Code 32 number is wider
    // than its six characters, and the picture is as wide as a plain drawing of them.
    DrawOptions canvas;
    canvas.variant = Variant::Code32;
    const Drawing code32 = Draw("93102846", canvas);
    ASSERT_TRUE(code32.ok()) << code32.message;
    EXPECT_EQ(code32.widthPx, Draw("VRWRHG").widthPx);
}

// A named variant reports why each other symbol is not it, with a kind of its own, and a
// picture none of whose symbols validates does not count; auto reports no error.
TEST(LibraryVariants, NamedVariantsSayWhyNot) {
    struct Case {
        const char* name;
        const char* drawn;  // plain Code 39
        Variant asked;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"code32 wrong check", "VRWRHH", Variant::Code32, ErrorKind::VariantWrongCheck},
        {"code32 above 999999999", "ZZZZZZ", Variant::Code32, ErrorKind::VariantOutOfRange},
        {"code32 length", "VRWRH", Variant::Code32, ErrorKind::VariantWrongLength},
        {"pzn of pzn7", "-1234562", Variant::Pzn, ErrorKind::VariantWrongLength},
        {"pzn wrong check", "-12345670", Variant::Pzn, ErrorKind::VariantWrongCheck},
        {"vin with O", "1M8GDM9AXKP04278O", Variant::Vin, ErrorKind::VariantBadCharacter},
        {"vin check north america", "1M8GDM9A1KP042788", Variant::Vin,
         ErrorKind::VariantWrongCheck},
        {"hibc wrong check", "+/ABCT", Variant::Hibc, ErrorKind::VariantWrongCheck},
        {"not hibc", "HELLO", Variant::Hibc, ErrorKind::NotVariant},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Drawing drawing = Draw(row.drawn);
        ASSERT_TRUE(drawing.ok()) << drawing.message;
        const ReadResult read = Read(drawing.View(), Asking(row.asked));
        ASSERT_EQ(read.symbols.size(), 1u);
        const Symbol& symbol = read.symbols[0];
        EXPECT_EQ(symbol.variant, Variant::None);
        EXPECT_EQ(symbol.variantError, row.kind) << ErrorName(symbol.variantError);
        EXPECT_FALSE(symbol.variantReason.empty());
        EXPECT_EQ(read.error, row.kind);
        EXPECT_EQ(read.message, ErrorText(row.kind) + " (" + symbol.variantReason + ")");
        const ReadResult any = Read(drawing.View(), Asking(Variant::Auto));
        EXPECT_TRUE(any.ok()) << any.message;
        EXPECT_EQ(any.symbols.at(0).variantError, ErrorKind::None);
    }
    // The new kinds have stable identifiers of their own.
    EXPECT_STREQ(ErrorName(ErrorKind::VariantWrongCheck), "variant_wrong_check");
    EXPECT_STREQ(ErrorName(ErrorKind::VariantWrongLength), "variant_wrong_length");
    EXPECT_STREQ(ErrorName(ErrorKind::VariantBadCharacter), "variant_bad_character");
    EXPECT_STREQ(ErrorName(ErrorKind::VariantOutOfRange), "variant_out_of_range");
    EXPECT_STREQ(ErrorName(ErrorKind::NotVariant), "not_variant");
}

TEST(LibraryVariants, RefusalsOfDataAndOptions) {
    struct Case {
        const char* name;
        DrawOptions options;
        const char* data;
        ErrorKind kind;
    };
    const DrawOptions print{.geometry = DrawGeometry::Print};
    auto with = [](DrawOptions options, Variant variant) {
        options.variant = variant;
        return options;
    };
    DrawOptions logmarsRatio = with(print, Variant::Logmars);
    logmarsRatio.ratio = 2.5;
    DrawOptions logmarsLow = with(print, Variant::Logmars);
    logmarsLow.heightMm = 5;
    DrawOptions checked = with({}, Variant::Pzn);
    checked.checkChar = true;
    DrawOptions fullAscii = with({}, Variant::Logmars);
    fullAscii.fullAscii = true;
    DrawOptions prefixed = with({}, Variant::Pzn);
    prefixed.vinPrefix = true;
    const Case cases[] = {
        {"code32 wrong check", with({}, Variant::Code32), "931028461",
         ErrorKind::VariantWrongCheck},
        {"code32 too long", with({}, Variant::Code32), "1234567890", ErrorKind::VariantWrongLength},
        {"pzn length", with({}, Variant::Pzn), "12345", ErrorKind::VariantWrongLength},
        {"pzn remainder 10", with({}, Variant::Pzn), "0000200", ErrorKind::VariantWrongCheck},
        {"vin with I", with({}, Variant::Vin), "1M8GDM9AXKP04278I", ErrorKind::VariantBadCharacter},
        {"vin wrong check", with({}, Variant::Vin), "1M8GDM9A1KP042788",
         ErrorKind::VariantWrongCheck},
        {"hibc character", with({}, Variant::HibcPas), "AB*C", ErrorKind::VariantBadCharacter},
        {"logmars ratio", logmarsRatio, "ABC", ErrorKind::InvalidOption},
        {"logmars height", logmarsLow, "ABC", ErrorKind::InvalidOption},
        {"check with a variant", checked, "1234567", ErrorKind::InvalidOption},
        {"full ascii with a variant", fullAscii, "ABC", ErrorKind::InvalidOption},
        {"vin prefix elsewhere", prefixed, "1234567", ErrorKind::InvalidOption},
        {"auto", with({}, Variant::Auto), "ABC", ErrorKind::InvalidOption},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Drawing drawing = Draw(row.data, row.options);
        EXPECT_EQ(drawing.error, row.kind) << ErrorName(drawing.error) << ": " << drawing.message;
        EXPECT_FALSE(drawing.message.empty());
        EXPECT_TRUE(drawing.pixels.empty());
    }
    // A LOGMARS ratio is the standard's own only in print geometry; on the canvas it is 3.
    EXPECT_TRUE(Draw("ABC", with({}, Variant::Logmars)).ok());
    // Reading: the standard's rules do not go with the check character or Full ASCII.
    const Drawing drawing = Draw("VRWRHG");
    EXPECT_EQ(Read(drawing.View(), Asking(Variant::Code32, true)).error, ErrorKind::InvalidOption);
    EXPECT_EQ(Read(drawing.View(), Asking(Variant::Auto, false, true)).error,
              ErrorKind::InvalidOption);
}

TEST(LibraryVariants, NamesRoundTrip) {
    for (const Variant v :
         {Variant::Code32, Variant::Pzn, Variant::Pzn7, Variant::HibcLic, Variant::HibcPas,
          Variant::Logmars, Variant::Vin, Variant::Hibc, Variant::Auto}) {
        SCOPED_TRACE(std::string(VariantName(v)));
        EXPECT_EQ(VariantFromName(VariantName(v)), v);
    }
    EXPECT_EQ(VariantName(Variant::None), "");
    EXPECT_EQ(VariantFromName("code39"), std::nullopt);
}

}  // namespace
}  // namespace tarvelon
