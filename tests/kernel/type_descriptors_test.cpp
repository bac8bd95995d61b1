// Type descriptors: reading, lookup, resolution, sizes, and the value and
// type texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/loader/ident_table.h"
#include "kernel/values/simtype.h"
#include "loaded_fixture.h"

namespace {

// GoogleTest builds a new fixture object for each test, so the image is loaded afresh each time. A
// failed assertion in SetUp keeps the test body from running on descriptors that were not loaded.
class TypesTest : public ::testing::Test {
protected:
    LoadedFixture fx{fixture_path("loader_types.vx")};
    void SetUp() override { ASSERT_TRUE(fx.loaded()) << fx.fatal_text(); }
    // Looks a type up by name with sub-id 0 and the fatal flag off. An ASSERT cannot be used in a
    // function that returns a value, so a missing type is recorded as a failure and null still
    // goes back to the caller.
    static simtype* type(const char* name) {
        simtype* t = find_simtype(find_ident(name), 0, 0);
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
};

// Sizes are packed, without alignment: rec is 1 byte for c, 4 for the bits of b and 4 for the
// integer a, 9 in all, and recs is two of these, 18. mat has 2 x 3 integers, so length 6 and size
// 24. e256 and e257 stand on either side of the one-byte limit, with sizes 1 and 4. An
// unconstrained type such as bit_vector has size 0 until a value supplies its bounds.
TEST_F(TypesTest, EveryKindIsReadResolvedAndSized) {
    struct Row {
        const char* name;
        uint32_t kind;
        uint32_t base_kind;
        bool one_byte;
        uint32_t size;    // simtype_size without a value
        uint32_t length;  // simtype_length without a value
    } rows[] = {
        {"integer", 1, 1, false, 4, 0},      {"real", 2, 2, false, 4, 0},
        {"bit", 3, 3, true, 1, 0},           {"time", 4, 4, false, 8, 0},
        {"string", 5, 5, false, 0, 0},       {"boolean", 6, 6, true, 1, 0},
        {"character", 7, 7, true, 1, 0},     {"nothing8", 8, 8, false, 0, 0},
        {"nothing9", 9, 9, false, 0, 0},     {"natural", 11, 1, false, 4, 0},
        {"state", 12, 12, true, 1, 0},       {"e256", 12, 12, true, 1, 0},
        {"e257", 12, 12, false, 4, 0},       {"rec", 13, 13, false, 9, 0},
        {"mat", 14, 14, false, 24, 6},       {"one", 14, 14, false, 1, 1},
        {"none", 14, 14, false, 0, 0},       {"recs", 14, 14, false, 18, 2},
        {"bit_vector", 15, 15, false, 0, 0}, {"rec_ptr", 16, 16, false, 4, 0},
        {"int_file", 17, 17, false, 0, 0},
    };
    for (const Row& r : rows) {
        simtype* t = type(r.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->kind, r.kind) << r.name;
        // A subtype keeps its own kind while its base gives the underlying one: natural has kind
        // 11 and base kind 1.
        EXPECT_EQ(base_simtype(t)->kind, r.base_kind) << r.name;
        EXPECT_EQ(bool(t->flags & SF_ONE_BYTE), r.one_byte) << r.name;
        EXPECT_TRUE(t->flags & SF_OWNED) << r.name;
        EXPECT_FALSE(t->flags & SF_RESOLVING) << r.name;
        EXPECT_EQ(simtype_size(t, nullptr, 0), r.size) << r.name;
        EXPECT_EQ(simtype_length(t, nullptr), r.length) << r.name;
        EXPECT_EQ(is_array_simtype(t), r.base_kind == 14 || r.base_kind == 15) << r.name;
        EXPECT_EQ(is_record_simtype(t), r.base_kind == 13) << r.name;
    }
}

// Follows the lists that hang off the descriptors and checks that references by name ended up as
// pointers to the very same descriptor objects.
TEST_F(TypesTest, PayloadsKeepTheirOrderAndResolveTheirBases) {
    simtype* rec = type("rec");
    std::vector<std::string> fields;
    for (field_node* f = rec->fields; f; f = f->next) {
        fields.push_back(ident_name(f->name_id));
        EXPECT_EQ(f->base, base_simtype(f->declared));
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"c", "b", "a"}));  // reverse of the stream

    simtype* state = type("state");
    const char** lits = enum_literal_names(state);
    ASSERT_NE(lits, nullptr);
    EXPECT_STREQ(lits[0], "idle");
    EXPECT_STREQ(lits[1], "run");
    EXPECT_STREQ(lits[2], "stop");
    EXPECT_EQ(lits[3], nullptr);
    // The caller frees only the array, which ends with a null pointer; the literal names in it are
    // not freed here.
    free(lits);
    EXPECT_EQ(enum_literal_names(type("integer")), nullptr);

    simtype* mat = type("mat");
    ASSERT_EQ(mat->ranges->dims, 2);
    // The first range node describes the first dimension and also carries dims and the element
    // type; next leads to the second dimension. For 2 downto 0 the bounds are stored by value, low
    // 0 and high 2, with ascending 0 giving the direction.
    EXPECT_EQ(mat->ranges->next->ascending, 0);
    EXPECT_EQ(mat->ranges->next->low, 0);
    EXPECT_EQ(mat->ranges->next->high, 2);
    EXPECT_EQ(mat->ranges->element_base->kind, vx::TK_INTEGER);
    EXPECT_EQ(type("recs")->ranges->element_base, rec);  // a named reference, resolved
    EXPECT_EQ(type("rec_ptr")->designated->base, rec);
    EXPECT_EQ(type("bit_vector")->array->element_base->kind, vx::TK_BIT);
    EXPECT_EQ(array_element_base(type("bit_vector"))->kind, vx::TK_BIT);
}

TEST_F(TypesTest, LookupBySubIdAndPredefinedFallback) {
    // The table's own "integer" hides the predefined one.
    simtype* integer = type("integer");
    EXPECT_NE(integer, predefined_simtype(vx::TK_INTEGER));
    // No entry has this name with sub-id 7, so the search falls back to the predefined type. An
    // unknown name has no such fallback: it gives null, or a fatal error when the last argument is
    // 1.
    EXPECT_EQ(find_simtype(find_ident("integer"), 7, 0), predefined_simtype(vx::TK_INTEGER));
    EXPECT_EQ(find_simtype(99999, 0, 0), nullptr);
    test_front_end().reset();
    EXPECT_THROW(find_simtype(99999, 0, 1), FatalError);
    EXPECT_EQ(test_front_end().output, "S0005 : Internal error : find_simtype.\n");
}

// Value memory laid out by hand.
struct Bytes {
    // put appends a value's raw bytes with no padding and returns the object, so calls can be
    // chained in layout order. A later put may move the storage, so take data() or its address
    // only once the value is complete.
    std::vector<uint8_t> b;
    template <class T>
    Bytes& put(T v) {
        size_t at = b.size();
        b.resize(at + sizeof v);
        memcpy(b.data() + at, &v, sizeof v);
        return *this;
    }
    uint8_t* data() { return b.data(); }
};

// Pointers inside value memory are 32-bit words, so the address must fit in 32 bits to survive the
// narrowing.
uint32_t addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Builds values byte by byte and compares their texts. Enumeration values print as literals,
// records and arrays as comma lists, and nested composites get braces that the outermost one
// lacks.
TEST_F(TypesTest, ValueTextsFollowTheFieldListAndTheKinds) {
    Bytes rec;  // c, b(0 to 3), a
    rec.put<uint8_t>(1)
        .put<uint8_t>(0)
        .put<uint8_t>(1)
        .put<uint8_t>(1)
        .put<uint8_t>(0)
        .put<int32_t>(-5);
    EXPECT_STREQ(format_value_text(type("rec"), rec.data(), 0), "'1',{'0','1','1','0'},-5");
    // append_value_text returns the place just after the value it read, here 1 + 4 + 4 = 9 bytes
    // on, which is how a composite's elements can be read one after another.
    EXPECT_EQ(append_value_text(type("rec"), rec.data(), 0, 0), rec.data() + 9);
    // Elements count from 0. Taken by itself the nested array loses its braces, and an index past
    // the last field gives an empty text, not an error.
    EXPECT_STREQ(element_text(type("rec"), rec.data(), 0, 1), "'0','1','1','0'");
    EXPECT_STREQ(element_text(type("rec"), rec.data(), 0, 2), "-5");
    EXPECT_STREQ(element_text(type("rec"), rec.data(), 0, 3), "");
    EXPECT_STREQ(numeric_text(type("rec"), rec.data(), 0), "1,0,1,1,0,-5");

    Bytes mat;
    for (int i = 1; i <= 6; ++i) mat.put<int32_t>(i);
    EXPECT_STREQ(format_value_text(type("mat"), mat.data(), 0), "1,2,3,4,5,6");
    // The index runs flat through both dimensions: element 4 of the 2 x 3 matrix is the fifth
    // integer stored, and 6 is one past the end.
    EXPECT_STREQ(element_text(type("mat"), mat.data(), 0, 4), "5");
    EXPECT_STREQ(element_text(type("mat"), mat.data(), 0, 6), "");
    EXPECT_STREQ(format_value_text(type("none"), mat.data(), 0), "");

    uint8_t pos = 1;
    EXPECT_STREQ(format_value_text(type("state"), &pos, 0), "run");
    // A position without a literal prints as its number; state has only positions 0 to 2.
    pos = 7;  // beyond the last literal
    EXPECT_STREQ(format_value_text(type("state"), &pos, 0), "7");
    pos = 1;
    EXPECT_STREQ(format_value_text(type("chars"), &pos, 0), "'b'");
    uint32_t wide_pos = 300;  // a 32-bit position
    EXPECT_STREQ(format_value_text(type("e257"), reinterpret_cast<uint8_t*>(&wide_pos), 0), "300");

    float real = 1.5f;
    EXPECT_STREQ(format_value_text(type("real"), reinterpret_cast<uint8_t*>(&real), 0), "1.500000");
    uint64_t time = 1500;
    EXPECT_STREQ(format_value_text(type("time"), reinterpret_cast<uint8_t*>(&time), 0), "1500");
    uint8_t yes = 1, ch = 'x';
    EXPECT_STREQ(format_value_text(type("boolean"), &yes, 0), "true");
    EXPECT_STREQ(format_value_text(type("character"), &ch, 0), "'x'");

    const char text[] = "abc";
    Bytes str;  // data pointer, direction, left, right, length
    str.put<uint32_t>(addr(text)).put<int32_t>(1).put<int32_t>(1).put<int32_t>(3).put<int32_t>(3);
    EXPECT_STREQ(format_value_text(type("string"), str.data(), 0), "abc");
    const uint8_t bits[] = {1, 0, 1};
    Bytes bv;
    // An unconstrained array value is a five-word descriptor, not the data itself. Left 0, right 2
    // and direction 1 give the range 0 to 2, and the elements are read through the address in the
    // first word.
    bv.put<uint32_t>(addr(bits)).put<int32_t>(1).put<int32_t>(0).put<int32_t>(2).put<int32_t>(3);
    EXPECT_EQ(simtype_length(type("bit_vector"), bv.data()), 3u);
    EXPECT_EQ(simtype_size(type("bit_vector"), bv.data(), 0), 3u);
    EXPECT_STREQ(format_value_text(type("bit_vector"), bv.data(), 0), "'1','0','1'");
    EXPECT_STREQ(type_text(type("bit_vector"), bv.data(), 0), "ARRAY (0 to 2) of bit");

    Bytes ptr;
    ptr.put<uint32_t>(0);
    EXPECT_STREQ(format_value_text(type("rec_ptr"), ptr.data(), 0), "NULL");
    Bytes to_rec;
    // A non-null access value prints what it points to, so the text equals that of the record
    // itself.
    to_rec.put<uint32_t>(addr(rec.data()));
    EXPECT_STREQ(format_value_text(type("rec_ptr"), to_rec.data(), 0), "'1',{'0','1','1','0'},-5");
}

// Without a value, an unconstrained array shows <> for its bounds. A record is spelled out at the
// top level but appears by name as an element or designated type, and natural prints as its base
// type.
TEST_F(TypesTest, TypeTexts) {
    EXPECT_STREQ(type_text(type("rec"), nullptr, 0),
                 "REC (c bit b ARRAY (0 to 3) of bit a integer)");
    EXPECT_STREQ(type_text(type("mat"), nullptr, 0), "ARRAY (0 to 1,2 downto 0) of integer");
    EXPECT_STREQ(type_text(type("state"), nullptr, 0), "(idle run stop)");
    EXPECT_STREQ(type_text(type("chars"), nullptr, 0), "('a' 'b')");
    EXPECT_STREQ(type_text(type("natural"), nullptr, 0), "integer");
    EXPECT_STREQ(type_text(type("recs"), nullptr, 0), "ARRAY (1 to 2) of rec");
    EXPECT_STREQ(type_text(type("rec_ptr"), nullptr, 0), "ACCESS rec");
    EXPECT_STREQ(type_text(type("line"), nullptr, 0), "ACCESS UARRAY of character");
    EXPECT_STREQ(type_text(type("bit_vector"), nullptr, 0), "ARRAY (<>) of bit");
    EXPECT_STREQ(type_text(type("nothing8"), nullptr, 0), "");
}

TEST_F(TypesTest, ScalarTextsAndParsing) {
    uint8_t b = 0;
    parse_scalar_text(type("state"), "RUN", &b);
    EXPECT_EQ(b, 1);
    EXPECT_STREQ(scalar_text(type("state"), &b), "run");
    // An unknown literal stores the literal count, one past the last valid position, so state with
    // three literals gives 3.
    parse_scalar_text(type("state"), "bogus", &b);
    EXPECT_EQ(b, 3);  // the number of literals
    parse_scalar_text(type("bit"), "'1'", &b);
    EXPECT_EQ(b, 1);
    EXPECT_STREQ(scalar_text(type("bit"), &b), "'1'");
    // The digit of a bit is the second character, after the quote, so an empty text has none. The
    // stored result is not checked here.
    parse_scalar_text(type("bit"), "", &b);  // no second character to read
    parse_scalar_text(type("boolean"), "TRUE", &b);
    EXPECT_EQ(b, 1);
    parse_scalar_text(type("boolean"), "yes", &b);
    EXPECT_EQ(b, 0);
    parse_scalar_text(type("character"), "'q'", &b);
    EXPECT_EQ(b, 'q');
    int32_t i = 9;
    parse_scalar_text(type("natural"), "42", reinterpret_cast<uint8_t*>(&i));
    EXPECT_EQ(i, 42);
    parse_scalar_text(type("integer"), "x", reinterpret_cast<uint8_t*>(&i));
    // Unlike enumerations, integers keep their old value when the text cannot be read, so the 42
    // parsed before remains.
    EXPECT_EQ(i, 42);  // unreadable: unchanged
    uint64_t t = 0;
    parse_scalar_text(type("time"), "10ns", reinterpret_cast<uint8_t*>(&t));
    EXPECT_EQ(t, 10000000u);
    uint32_t null_ptr = 0;
    EXPECT_STREQ(scalar_text(type("rec_ptr"), reinterpret_cast<uint8_t*>(&null_ptr)), "NULL");
    EXPECT_STREQ(scalar_text(type("rec"), reinterpret_cast<uint8_t*>(&null_ptr)), "");
}

TEST_F(TypesTest, NumericTextReadsBackAndValuesCompareAndCopy) {
    Bytes rec;
    // These nine zero bytes match the packed layout of rec; the 32-bit zero covers the four bits
    // of b.
    rec.put<uint8_t>(0).put<uint32_t>(0).put<int32_t>(0);
    // One number per scalar, in storage order: 1 for c, then 0, 1, 1, 0 for b and 77 for a. Spaces
    // around the commas are accepted, and the result points just past the value.
    uint8_t* end = numeric_text_to_value("1, 0,1 ,1,0,  77", type("rec"), rec.data(), 0);
    EXPECT_EQ(end, rec.data() + 9);
    EXPECT_STREQ(format_value_text(type("rec"), rec.data(), 0), "'1',{'0','1','1','0'},77");

    Bytes other;
    other.put<uint8_t>(0).put<uint32_t>(0).put<int32_t>(0);
    const uint8_t* a = rec.data();
    const uint8_t* b = other.data();
    EXPECT_EQ(values_equal(&a, &b, type("rec"), 0), 0);
    uint8_t* d = other.data();
    const uint8_t* s = rec.data();
    // copy_value moves both pointers past the record, as values_equal does on a match. That is why
    // a and b are set back to the start before the second comparison.
    copy_value(&d, &s, type("rec"));
    EXPECT_EQ(d, other.data() + 9);
    EXPECT_EQ(s, rec.data() + 9);
    a = rec.data();
    b = other.data();
    EXPECT_EQ(values_equal(&a, &b, type("rec"), 0), 1);
    EXPECT_EQ(a, rec.data() + 9);
}

// An array of n integers, each shown as -2147483648.
std::string long_value_text(uint32_t n) {
    // The descriptors are built on the stack, with base pointers filled in by hand because no
    // loader resolves them. low stays 0, so high = n - 1 gives n elements. Returning a std::string
    // copies the text before the locals go away.
    simtype integer{};
    integer.kind = vx::TK_INTEGER;
    range_node r{};
    r.dims = 1;
    r.ascending = 1;
    r.high = int32_t(n) - 1;
    r.element = r.element_base = &integer;
    simtype array{};
    array.kind = vx::TK_CARRAY;
    array.ranges = &r;
    std::vector<int32_t> values(n, INT32_MIN);
    return format_value_text(&array, reinterpret_cast<uint8_t*>(values.data()), 0);
}

TEST(ValueText, ALongTextIsWhole) {
    const std::string text = long_value_text(5000);
    // Each number takes 11 characters and a comma, 12 in all, but the last has no comma: 5000 x 12
    // - 1 = 59999.
    EXPECT_EQ(text.size(), 5000u * 12 - 1);
    EXPECT_EQ(text.substr(0, 12), "-2147483648,");
    EXPECT_EQ(text.substr(text.size() - 12), ",-2147483648");
}

TEST(ValueText, ATextBeyondTheLimitIsCutThere) {
    // Ten elements more than fit whole into the limit give an uncut text at least 108 characters
    // too long, even after the division rounds down.
    const std::string text = long_value_text(SimtypeState::kTextLimit / 12 + 10);
    EXPECT_EQ(text.size(), SimtypeState::kTextLimit);
    EXPECT_EQ(text.substr(0, 12), "-2147483648,");
}

TEST(ValueText, ACyclicAccessChainEnds) {
    simtype access{};
    designated_node d{&access, &access};  // an access to values of its own type
    access.kind = vx::TK_ACCESS;
    access.designated = &d;
    uint32_t self = 0;
    // The variable holds its own address, so each dereference leads back to the same access value.
    // Following it without a depth limit would never return.
    self = addr(&self);
    format_value_text(&access, reinterpret_cast<uint8_t*>(&self), 0);
    EXPECT_STREQ(scalar_text(&access, reinterpret_cast<uint8_t*>(&self)), "");
    // text_depth is kernel state that outlives the calls, so it must be back at 0 even when the
    // nesting was cut off.
    EXPECT_EQ(kernel().types.text_depth, 0);
}

}  // namespace
