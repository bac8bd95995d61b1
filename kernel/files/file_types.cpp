// Type headers of binary files and the values behind them.
#include <cstring>

#include "kernel/files/vhdl_files.h"
#include "kernel/values/simtype.h"

namespace {

// Deepest nesting and most dimensions a type header may describe.
constexpr int kMaxDims = 64;

// Up to 256 literals have positions 0 to 255, which fit one byte. An enumeration with 257 literals
// takes four bytes for each value, in memory and in the file.
bool one_byte(const FileType& t) {
    switch (t.kind) {
    case vx::TK_BIT:
    case vx::TK_BOOLEAN:
    case vx::TK_CHARACTER: return true;
    case vx::TK_ENUM: return t.literals.size() <= 256;
    default: return false;
    }
}

// Bytes of a scalar in memory and in the file; 0 for other kinds.
uint32_t scalar_size(const FileType& t) {
    switch (t.kind) {
    case vx::TK_INTEGER:
    case vx::TK_REAL: return 4;
    case vx::TK_BIT:
    case vx::TK_BOOLEAN:
    case vx::TK_CHARACTER: return 1;
    case vx::TK_TIME: return 8;
    case vx::TK_ENUM: return one_byte(t) ? 1 : 4;
    default: return 0;
    }
}

// Multiplies the lengths of all dimensions, so ranges 0 to 3 and 1 to 2 give 4 * 2 = 8. A range
// whose high bound is below its low bound counts as 0.
uint64_t carray_count(const FileType& t) {
    uint64_t n = 1;
    for (const FileType::Range& r : t.ranges) {
        // Computed in 64 bits because the distance between two 32-bit bounds can exceed 32 bits.
        int64_t len = int64_t(r.high) - r.low + 1;
        n *= len > 0 ? uint64_t(len) : 0;
        // The cap after each factor keeps the product within 64 bits: the count so far is below
        // 2^31 and the next length is at most 2^32.
        if (n > 0x7fffffffu) return 0x7fffffffu;
    }
    return n;
}

// Bytes of a value in memory: arrays with run-time bounds are held as a
// data pointer and their bound entries, strings as a string value.
uint64_t memory_size(const FileType& t) {
    switch (t.kind) {
    case vx::TK_RECORD: {
        uint64_t n = 0;
        // Fields lie directly behind each other with no padding, and each_part steps through a
        // record by the same sizes. Both must change together.
        for (const FileType& f : t.fields) n += memory_size(f);
        return n;
    }
    case vx::TK_CARRAY: return carray_count(t) * memory_size(*t.element);
    // A 4-byte data pointer and 16 bytes of bounds for each dimension: 36 bytes for two
    // dimensions.
    case vx::TK_UARRAY: return 4 + 16 * uint64_t(t.dims);
    case vx::TK_STRING: return 20;
    case vx::TK_ACCESS:
    case vx::TK_FILE: return 4;
    default: return scalar_size(t);
    }
}

void put_word(std::vector<uint32_t>& out, uint32_t w) { out.push_back(w); }

// Turns the type into words by recursion: the kind in the low byte of the first word, the flags
// above it, then what the kind needs. read_header takes the words in the same order, so a change
// here needs its counterpart there.
void header_words(const FileType& t, std::vector<uint32_t>& out) {
    put_word(out, (t.flags << 8) | t.kind);
    switch (t.kind) {
    case vx::TK_ENUM:
        // The zero word ends the list, as no count is written. An enumeration with 3 literals
        // takes 5 words.
        for (int32_t id : t.literals) put_word(out, uint32_t(id));
        put_word(out, 0);
        break;
    case vx::TK_RECORD:
        for (size_t i = 0; i < t.fields.size(); ++i) {
            // Each field is its name followed by its complete nested header, and the zero stands
            // where the next name would be.
            put_word(out, uint32_t(t.field_names[i]));
            header_words(t.fields[i], out);
        }
        put_word(out, 0);
        break;
    case vx::TK_CARRAY:
        put_word(out, uint32_t(t.dims));
        // There is no end mark here: the reader takes as many triples as dims says, so dims and
        // the number of ranges must be equal.
        for (const FileType::Range& r : t.ranges) {
            put_word(out, uint32_t(r.ascending));
            put_word(out, uint32_t(r.low));
            put_word(out, uint32_t(r.high));
        }
        header_words(*t.element, out);
        break;
    case vx::TK_UARRAY:
        put_word(out, uint32_t(t.dims));
        header_words(*t.element, out);
        break;
    default: break;
    }
}

bool read_word(vhdl_file& f, uint32_t* w) {
    if (std::fread(w, 4, 1, f.stream) != 1) return false;
    f.position += 4;
    return true;
}

// The depth test comes before anything is read, so a file that describes ever deeper types ends in
// a failure and not in an exhausted stack.
bool read_header(vhdl_file& f, FileType& t, int depth) {
    uint32_t w0;
    if (depth > kMaxTypeNesting || !read_word(f, &w0)) return false;
    t.kind = w0 & 0xff;
    // The signed shift copies the top bit into the upper flag bits: the word 0x80000005 gives
    // 0xff800000 before the mask. header_words shifts the flags left by 8 again, which drops these
    // copies.
    t.flags =
        static_cast<uint32_t>(static_cast<int32_t>(w0) >> 8) & ~uint32_t(SF_OWNED | SF_ONE_BYTE);
    uint32_t w;
    switch (t.kind) {
    case vx::TK_ENUM:
        while (read_word(f, &w) && w != 0) t.literals.push_back(int32_t(w));
        return w == 0;
    case vx::TK_RECORD:
        while (read_word(f, &w) && w != 0) {
            t.field_names.push_back(int32_t(w));
            if (!read_header(f, t.fields.emplace_back(), depth + 1)) return false;
        }
        return w == 0;
    case vx::TK_CARRAY:
    case vx::TK_UARRAY:
        // At least one dimension is required, and the limit keeps a damaged count from driving the
        // loop below and the bounds buffers made from dims.
        if (!read_word(f, &w) || w == 0 || w > kMaxDims) return false;
        t.dims = int32_t(w);
        if (t.kind == vx::TK_CARRAY)
            for (int32_t d = 0; d < t.dims; ++d) {
                uint32_t r[3];
                if (!read_word(f, &r[0]) || !read_word(f, &r[1]) || !read_word(f, &r[2]))
                    return false;
                t.ranges.push_back({int32_t(r[0]), int32_t(r[1]), int32_t(r[2])});
            }
        t.element = std::make_unique<FileType>();
        return read_header(f, *t.element, depth + 1);
    // A header has to describe its type in full, so kinds that refer to another type make it
    // invalid.
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF:
    case vx::TK_END: return false;
    default: return t.kind <= vx::TK_FILE;
    }
}

simtype* resolved(simtype* t) { return t ? base_simtype(t) : nullptr; }

// The element type hangs on the first range node of a constrained array and on the array node of
// one with run-time bounds. The resolved base is preferred to the declared element; null means
// that there is no element information.
simtype* element_base(simtype* t) {
    if (t->kind == vx::TK_CARRAY)
        return t->ranges ? resolved(t->ranges->element_base ? t->ranges->element_base
                                                            : t->ranges->element)
                         : nullptr;
    if (t->kind == vx::TK_UARRAY)
        return t->array
                   ? resolved(t->array->element_base ? t->array->element_base : t->array->element)
                   : nullptr;
    return nullptr;
}

// Makes a deep copy that owns its parts and holds no pointers into the simtype graph. The result
// is not null even for a null type or at the nesting limit, where it is a default FileType. Access
// types are not followed, so a record that points to itself ends there.
std::unique_ptr<FileType> copy_of(simtype* t, int depth) {
    t = resolved(t);
    auto c = std::make_unique<FileType>();
    if (!t || depth > kMaxTypeNesting) return c;
    c->kind = t->kind;
    // Only 24 flag bits are kept because the header word has the kind in its low byte.
    c->flags = t->flags & 0xffffffu & ~uint32_t(SF_OWNED | SF_RESOLVING);
    switch (t->kind) {
    case vx::TK_ENUM:
        for (literal_node* l = t->literals; l; l = l->next) c->literals.push_back(l->name_id);
        break;
    case vx::TK_RECORD:
        for (field_node* f = t->fields; f; f = f->next) {
            c->field_names.push_back(f->name_id);
            c->fields.push_back(std::move(*copy_of(f->base ? f->base : f->declared, depth + 1)));
        }
        break;
    case vx::TK_CARRAY:
        c->dims = t->ranges ? t->ranges->dims : 0;
        for (range_node* r = t->ranges; r; r = r->next)
            c->ranges.push_back({r->ascending, r->low, r->high});
        // The number of range nodes replaces the recorded dims, since header_words writes dims and
        // then one triple per range. If the two differed, read_header would lose its place in the
        // file.
        c->dims = int32_t(c->ranges.size());
        c->element = copy_of(element_base(t), depth + 1);
        break;
    case vx::TK_UARRAY:
        c->dims = t->array ? t->array->dims : 1;
        c->element = copy_of(element_base(t), depth + 1);
        break;
    default: break;
    }
    return c;
}

// Compares what decides the layout of the values, not names: literals and fields may be called
// differently in the file and in the program, but kinds, field counts, lengths and element sizes
// must match.
bool agree(const FileType& file, simtype* declared, int depth) {
    simtype* d = resolved(declared);
    if (!d || depth > kMaxTypeNesting || file.kind != d->kind) return false;
    switch (d->kind) {
    case vx::TK_ENUM: {
        size_t n = 0;
        for (literal_node* l = d->literals; l; l = l->next) ++n;
        // The value size follows the literal count.
        return (n <= 256) == (file.literals.size() <= 256);
    }
    case vx::TK_RECORD: {
        size_t i = 0;
        for (field_node* f = d->fields; f; f = f->next, ++i)
            if (i >= file.fields.size() ||
                !agree(file.fields[i], f->base ? f->base : f->declared, depth + 1))
                return false;
        // The loop fails when the file has too few fields; this catches a file that has too many.
        return i == file.fields.size();
    }
    case vx::TK_CARRAY: {
        // Only the length of each dimension counts, so 0 to 7 agrees with 1 to 8, and the
        // direction is not compared.
        size_t i = 0;
        for (range_node* r = d->ranges; r; r = r->next, ++i)
            if (i >= file.ranges.size() ||
                int64_t(r->high) - r->low != int64_t(file.ranges[i].high) - file.ranges[i].low)
                return false;
        return i == file.ranges.size() && agree(*file.element, element_base(d), depth + 1);
    }
    case vx::TK_UARRAY:
        // Bounds are not part of this type, as each value carries its own in the file. The number
        // of dimensions must match because it sets the size of the bound entries.
        return d->array && d->array->dims == file.dims &&
               agree(*file.element, element_base(d), depth + 1);
    default: return true;
    }
}

// The object holds a 32-bit address, widened here without sign. It is copied out bytewise because
// fields without padding may leave it unaligned.
const uint8_t* pointer_at(const uint8_t* place) {
    uint32_t w;
    std::memcpy(&w, place, 4);
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(w));
}

// Element count of an array with run-time bounds from its bound entries.
uint64_t bounds_count(const uint8_t* bounds, int32_t dims) {
    uint64_t n = 1;
    for (int32_t d = 0; d < dims; ++d) {
        int32_t len;
        // The length is the last of the four words of a bound entry, at bytes 12 to 15.
        std::memcpy(&len, bounds + 16 * d + 12, 4);
        n *= len > 0 ? uint64_t(len) : 0;
        if (n > 0x7fffffffu) return 0x7fffffffu;
    }
    return n;
}

// Visits the fields of a record or the elements of a constrained array
// with their places, in file order; false as soon as a visit fails.
template <class Place, class Visit>
bool each_part(const FileType& t, Place place, Visit visit) {
    if (t.kind == vx::TK_RECORD) {
        for (const FileType& field : t.fields) {
            if (!visit(field, place)) return false;
            place += memory_size(field);
        }
        return true;
    }
    uint64_t n = carray_count(t), size = memory_size(*t.element);
    for (uint64_t i = 0; i < n; ++i)
        if (!visit(*t.element, place + i * size)) return false;
    return true;
}

// Walks the value by its type and writes the scalars it meets; read_value and skip_value expect
// the same order of bytes.
bool write_value(vhdl_file& f, const FileType& t, const uint8_t* place) {
    switch (t.kind) {
    case vx::TK_RECORD:
    case vx::TK_CARRAY:
        return each_part(t, place, [&](const FileType& part, const uint8_t* at) {
            return write_value(f, part, at);
        });
    case vx::TK_UARRAY: {
        // The data pointer in the first 4 bytes means nothing outside this run, so only the bound
        // entries behind it are written. The reader gets the element count from them.
        if (!write_file_bytes(f, place + 4, 16 * size_t(t.dims))) return false;
        uint64_t n = bounds_count(place + 4, t.dims), size = memory_size(*t.element);
        const uint8_t* data = pointer_at(place);
        // Scalars have the same form in memory and in the file, so they go out in one block. Other
        // elements are written one by one, since they may hold pointers.
        if (scalar_size(*t.element) == size)
            return !n || !data || write_file_bytes(f, data, n * size);
        for (uint64_t i = 0; i < n && data; ++i)
            if (!write_value(f, *t.element, data + i * size)) return false;
        return true;
    }
    default: return write_file_bytes(f, place, scalar_size(t));
    }
}

// The position moves only after a complete read, so it does not count the bytes of a failed one.
bool read_bytes(vhdl_file& f, void* to, uint64_t size) {
    if (size && std::fread(to, 1, size, f.stream) != size) return false;
    f.position += size;
    return true;
}

bool skip_bytes(vhdl_file& f, uint64_t size) {
    // fseek can move past the end of a file without an error, so the remaining bytes are checked
    // first. With size 100 and position 90, skipping 20 fails. The inner choice keeps the unsigned
    // difference from wrapping when the position is beyond the size.
    if (size > f.size - (f.position < f.size ? f.position : f.size)) return false;
    if (size && std::fseek(f.stream, long(size), SEEK_CUR) != 0) return false;
    f.position += size;
    return true;
}

// Passes over a value that has no place in the object. Bounds still have to be read, because they
// tell how many elements follow.
bool skip_value(vhdl_file& f, const FileType& t) {
    switch (t.kind) {
    case vx::TK_RECORD:
        for (const FileType& field : t.fields)
            if (!skip_value(f, field)) return false;
        return true;
    case vx::TK_CARRAY:
    case vx::TK_UARRAY: {
        uint64_t n = carray_count(t);
        if (t.kind == vx::TK_UARRAY) {
            std::vector<uint8_t> bounds(16 * size_t(t.dims));
            if (!read_bytes(f, bounds.data(), bounds.size())) return false;
            n = bounds_count(bounds.data(), t.dims);
        }
        uint32_t size = scalar_size(*t.element);
        if (size) return skip_bytes(f, n * size);
        for (uint64_t i = 0; i < n; ++i)
            if (!skip_value(f, *t.element)) return false;
        return true;
    }
    default: return skip_bytes(f, scalar_size(t));
    }
}

bool read_value(vhdl_file& f, const FileType& t, uint8_t* place, int32_t* length) {
    switch (t.kind) {
    case vx::TK_RECORD:
    case vx::TK_CARRAY:
        return each_part(t, place, [&](const FileType& part, uint8_t* at) {
            return read_value(f, part, at, nullptr);
        });
    case vx::TK_UARRAY: {
        // The bounds from the file go to a scratch buffer and the object keeps its own, as its
        // storage has a fixed size.
        std::vector<uint8_t> bounds(16 * size_t(t.dims));
        if (!read_bytes(f, bounds.data(), bounds.size())) return false;
        uint64_t in_file = bounds_count(bounds.data(), t.dims);
        uint64_t in_object = bounds_count(place + 4, t.dims);
        uint8_t* data = const_cast<uint8_t*>(pointer_at(place));
        // If the file holds 10 elements and the object 6, then 6 are read, 4 are skipped and the
        // length is 10. With 4 in the file, the last two of the object stay as they were.
        uint64_t n = data ? (in_file < in_object ? in_file : in_object) : 0;
        uint64_t size = memory_size(*t.element);
        // The caller gets the count in the file, even when fewer elements fit. Nested values pass
        // null, so only the outermost array reports a length.
        if (length) *length = static_cast<int32_t>(in_file);
        for (uint64_t i = 0; i < n; ++i)
            if (!read_value(f, *t.element, data + i * size, nullptr)) return false;
        // The surplus must be consumed, or the next read would start in the middle of this value.
        for (uint64_t i = n; i < in_file; ++i)
            if (!skip_value(f, *t.element)) return false;
        return true;
    }
    default: return read_bytes(f, place, scalar_size(t));
    }
}

}  // namespace

std::unique_ptr<FileType> file_type_of(simtype* t) { return copy_of(t, 0); }

// The whole header is built first, so it goes out in a single write.
bool write_file_type(vhdl_file& f, const FileType& t) {
    std::vector<uint32_t> words;
    header_words(t, words);
    return write_file_bytes(f, words.data(), 4 * words.size());
}

// On failure the stream stays where the reading stopped, so the caller cannot go on reading values
// from there.
std::unique_ptr<FileType> read_file_type(vhdl_file& f) {
    auto t = std::make_unique<FileType>();
    if (!read_header(f, *t, 0)) return nullptr;
    return t;
}

bool file_types_agree(const FileType& file, simtype* declared) { return agree(file, declared, 0); }

bool write_file_value(vhdl_file& f, const FileType& t, const uint8_t* place) {
    return write_value(f, t, place);
}

bool read_file_value(vhdl_file& f, const FileType& t, uint8_t* place, int32_t* length) {
    return read_value(f, t, place, length);
}
