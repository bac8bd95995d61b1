// The SDF parser: recursive descent, one operation per grammar rule. Each
// rule hands down a stop set (its caller's set plus the tokens that can
// begin its later parts and its closing parenthesis); a syntax error skips
// to a token of that set and parsing goes on in recovery mode until an
// expected token is met again. A parenthesized group that is left with
// unread tokens is skipped to its own closing parenthesis, so an error in
// one entry leaves the next entry intact.
#include "sdf/readsdf.h"

#include <initializer_list>

#include "core/context.h"
#include "core/files.h"
#include "core/host.h"
#include "core/name_table.h"
#include "core/token_set.h"
#include "sdf/sdf_scanner.h"

namespace tarn {

namespace {

// A rule's stop set: the caller's set plus some tokens.
class StopSet {
public:
    // The caller's set is copied before the tokens are added, so a rule widens its own set without
    // changing the one its caller still uses.
    StopSet(const token_set* outer, std::initializer_list<int> tokens) {
        set_assign(set_, outer);
        for (int token : tokens) set_add(set_, token);
    }
    // Lets a StopSet be passed straight to a rule. The pointer is good only while the StopSet
    // lives, which covers the nested calls made from its scope.
    operator const token_set*() const { return set_.get(); }

private:
    LocalSet set_;
};

// Where only a name can stand, a keyword is read as a name too: cells have
// ports such as SUM, and instances may be named like keywords.
bool is_ident_token(int token) { return token == sdf_tok_name || token >= sdf_kw_delayfile; }
// The range test needs the four bit tokens to be numbered without a gap; sdf_constant_rule counts
// on the same numbering.
bool is_bit_token(int token) { return token >= sdf_tok_bit_b0 && token <= sdf_tok_bit_B1; }

// Plus, minus, '&', '|', '^' and the two xnor tokens are also in binary_op. Position decides which
// table is asked: this one before a primary, binary_op after a complete operand.
std::optional<sdf_unary_op> unary_op(int token) {
    switch (token) {
    case sdf_tok_plus: return sdf_unary_op::plus;
    case sdf_tok_minus: return sdf_unary_op::minus;
    case sdf_tok_not: return sdf_unary_op::logical_not;
    case sdf_tok_tilde: return sdf_unary_op::bitwise_not;
    case sdf_tok_amp: return sdf_unary_op::reduce_and;
    case sdf_tok_tilde_amp: return sdf_unary_op::reduce_nand;
    case sdf_tok_bar: return sdf_unary_op::reduce_or;
    case sdf_tok_tilde_bar: return sdf_unary_op::reduce_nor;
    case sdf_tok_caret: return sdf_unary_op::reduce_xor;
    case sdf_tok_caret_tilde: return sdf_unary_op::reduce_xnor_caret_tilde;
    case sdf_tok_tilde_caret: return sdf_unary_op::reduce_xnor_tilde_caret;
    default: return std::nullopt;
    }
}

// An empty result ends the operand list in sdf_expr_rule, so an operator missing from this table
// would close the expression early and be reported as an unexpected token by the enclosing rule.
std::optional<sdf_binary_op> binary_op(int token) {
    switch (token) {
    case sdf_tok_plus: return sdf_binary_op::plus;
    case sdf_tok_minus: return sdf_binary_op::minus;
    case sdf_tok_star: return sdf_binary_op::multiply;
    case sdf_tok_slash: return sdf_binary_op::divide;
    case sdf_tok_percent: return sdf_binary_op::modulo;
    case sdf_tok_eq: return sdf_binary_op::equal;
    case sdf_tok_eq3: return sdf_binary_op::case_equal;
    case sdf_tok_ne: return sdf_binary_op::not_equal;
    case sdf_tok_ne3: return sdf_binary_op::case_not_equal;
    case sdf_tok_and: return sdf_binary_op::logical_and;
    case sdf_tok_or: return sdf_binary_op::logical_or;
    case sdf_tok_lt: return sdf_binary_op::less;
    case sdf_tok_le: return sdf_binary_op::less_equal;
    case sdf_tok_gt: return sdf_binary_op::greater;
    case sdf_tok_ge: return sdf_binary_op::greater_equal;
    case sdf_tok_amp: return sdf_binary_op::bitwise_and;
    case sdf_tok_bar: return sdf_binary_op::bitwise_or;
    case sdf_tok_caret: return sdf_binary_op::bitwise_xor;
    case sdf_tok_caret_tilde: return sdf_binary_op::xnor_caret_tilde;
    case sdf_tok_tilde_caret: return sdf_binary_op::xnor_tilde_caret;
    case sdf_tok_shr: return sdf_binary_op::shift_right;
    case sdf_tok_shl: return sdf_binary_op::shift_left;
    default: return std::nullopt;
    }
}

// Rules decide by looking ahead with next() and then consume with take() or sdf_match(). After
// that scan_.current() and text() describe the token just taken, so both must be read before
// another token is consumed. The rules fill in tree nodes that their callers own, and a node stays
// in the tree even when its rule met an error.
class SdfParser {
public:
    SdfParser(std::string text, std::FILE* messages)
        : scan_(std::move(text)), messages_(messages) {}

    // The outermost stop set holds only the end of the input. Each nested rule copies and widens
    // it, so skipping can end there from any depth.
    std::unique_ptr<sdf_delay_file> parse() {
        LocalSet outermost;
        set_add(outermost, sdf_tok_eof);
        auto file = std::make_unique<sdf_delay_file>();
        sdf_delay_file_rule(*file, outermost);
        return file;
    }

private:
    // Looks at an unread token without taking it; k = 0 is the next one. The rules look at most
    // two tokens further.
    int next(int k = 0) { return scan_.peek(k); }

    // Takes the expected token; true when it was there.
    bool sdf_match(int token, const token_set* stop) {
        if (next() == token) {
            take();
            // Meeting an expected token is the sign that parser and input agree again, so messages
            // are switched back on.
            recovering_ = false;
            return true;
        }
        // While recovering, a missing token is passed over without a message and without taking
        // anything, so one mistake does not cause a report from each rule that follows.
        if (recovering_) return false;
        sdf_syntax_error(stop);
        // Skipping may have stopped at the very token expected.
        if (next() == token) {
            take();
            recovering_ = false;
            return true;
        }
        return false;
    }

    // The first part of a syntax message: counted once per line.
    void report_unexpected() {
        // Only the first half of the message is written here, without a line end. The callers add
        // the "skipping input" half, so each call has to be followed by it.
        int line = scan_.line();
        if (line != last_error_line_) {
            core().host->print_error(format_message("SDF syntax error on line %d", line));
            std::fprintf(messages_, "    Not expecting [%s]", sdf_token_display(next()));
        } else {
            std::fputs("     ", messages_);
        }
        last_error_line_ = line;
    }

    void sdf_syntax_error(const token_set* stop) {
        report_unexpected();
        // The offending token is dropped before the stop set is asked, so every report moves the
        // input on unless it is at its end.
        if (next() != sdf_tok_eof) take();
        while (next() != sdf_tok_eof && !set_member(stop, next())) take();
        std::fprintf(messages_, " skipping input up to [%s].\n", sdf_token_display(next()));
        // Stays set until sdf_match or close meets what it expects; take() alone does not clear
        // it.
        recovering_ = true;
    }

    // A rule whose alternatives all fail; quiet while recovering.
    void fail(const token_set* stop) {
        // In recovery mode nothing is taken either, so the caller goes on with the same next token
        // and must not loop on it.
        if (!recovering_) sdf_syntax_error(stop);
    }

    // Every token is taken here, so that the nesting of parentheses is known.
    void take() {
        // The scanner moves first, and current() is then the token just taken. An opening
        // parenthesis is therefore counted once it has been read, not when it is only seen ahead.
        scan_.sdf_consume();
        if (scan_.current().kind == sdf_tok_lparen) ++paren_depth_;
        if (scan_.current().kind == sdf_tok_rparen) --paren_depth_;
    }

    // Opens a parenthesized group; returns its nesting depth.
    int open(const token_set* stop) {
        // A group that could not be opened gets the depth it would have had. At nesting 2 a
        // missing '(' gives 3, so close(3) does not take a ')' that belongs to group 2.
        return sdf_match(sdf_tok_lparen, stop) ? paren_depth_ : paren_depth_ + 1;
    }

    // Closes the group opened at `depth`. What the group's rules left
    // unread is an error (unless one was reported already) and is skipped,
    // nested groups whole, so parsing resumes after the group.
    void close(int depth) {
        // A ')' ahead is not enough: the nesting must also match, or the parenthesis belongs to
        // some other group.
        if (next() != sdf_tok_rparen || paren_depth_ != depth) {
            bool report = !recovering_;
            if (report) report_unexpected();
            // The depth test carries the loop over nested groups. With depth 2 and "( X 1 ) )"
            // left, the '(' raises the nesting to 3, the first ')' is taken and lowers it to 2,
            // and the loop stops before the second.
            while (next() != sdf_tok_eof && (next() != sdf_tok_rparen || paren_depth_ > depth))
                take();
            if (report)
                std::fprintf(messages_, " skipping input up to [%s].\n", sdf_token_display(next()));
        }
        // Reaching the group's own parenthesis ends recovery even when its contents were bad, so
        // the next entry can report errors again.
        if (next() == sdf_tok_rparen && paren_depth_ == depth) {
            take();
            recovering_ = false;
        } else {
            recovering_ = true;  // the end of the input: nothing more to say
        }
    }

    // The text of the token just matched.
    std::string text() { return scan_.sdf_token_text(); }

    // ------------------------------------------------------------ file and header
    void sdf_delay_file_rule(sdf_delay_file& file, const token_set* stop) {
        // Both parentheses are in the set: '(' can begin the next header entry or cell, ')' can
        // end the file's group.
        StopSet inner(stop, {sdf_tok_lparen, sdf_tok_rparen});
        int depth = open(inner);
        sdf_match(sdf_kw_delayfile, inner);
        sdf_header_rule(file.header, inner);
        // The body runs before the test, so the tree gets at least one cell, and a file without
        // cells is reported by sdf_cell_rule. The reference from emplace_back is used only until
        // the rule returns, as the next append may move the cells.
        do {
            sdf_cell_rule(file.cells.emplace_back(), inner);
        } while (next() == sdf_tok_lparen);
        close(depth);
    }

    // Two tokens are needed, because each header entry and each cell begins with the same '('.
    // Nothing is taken, so the test can be repeated for the next keyword.
    bool header_entry(int keyword) { return next() == sdf_tok_lparen && next(1) == keyword; }

    // ( keyword string ); an absent string leaves the text empty.
    std::string header_string(int keyword, const token_set* stop, bool string_optional = false) {
        StopSet inner(stop, {sdf_tok_rparen});
        std::string value;
        int depth = open(inner);
        sdf_match(keyword, inner);
        // With string_optional a missing string is accepted silently; otherwise sdf_match is
        // called anyway so that its absence is reported.
        if (!string_optional || next() == sdf_tok_string) {
            if (sdf_match(sdf_tok_string, inner)) value = text();
        }
        close(depth);
        return value;
    }

    // VOLTAGE and TEMPERATURE: a number or a triple.
    sdf_rvalue level(int keyword, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_rparen});
        sdf_rvalue value;
        int depth = open(inner);
        sdf_match(keyword, inner);
        number_or_triple(value, inner);
        close(depth);
        return value;
    }

    // A triple when a ':' comes within the first three tokens (a sign and a
    // number before it), else a single number.
    void number_or_triple(sdf_rvalue& value, const token_set* stop) {
        // "1:2:3" has its ':' second, "-1:2:3" third and ":2:" first. The test against ')' keeps
        // the look at the third token inside the group: in "( 5 )" that token already belongs to
        // what follows.
        if (next() == sdf_tok_colon || next(1) == sdf_tok_colon ||
            (next(1) != sdf_tok_rparen && next(2) == sdf_tok_colon)) {
            value.kind = sdf_rvalue_kind::triple;
            sdf_triple_rule(value.triple, stop);
        } else {
            value.kind = sdf_rvalue_kind::single;
            sdf_number_rule(value.single, stop);
        }
    }

    void sdf_header_rule(sdf_header& header, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_lparen});
        // The version entry is read without a test and so is required. The others are tested once
        // each, in this order; an entry that comes after its test has passed is left for the cell
        // rule, which does not accept it.
        header.sdfversion = header_string(sdf_kw_sdfversion, inner);
        if (header_entry(sdf_kw_design)) header.design = header_string(sdf_kw_design, inner);
        if (header_entry(sdf_kw_date)) header.date = header_string(sdf_kw_date, inner);
        if (header_entry(sdf_kw_vendor)) header.vendor = header_string(sdf_kw_vendor, inner);
        if (header_entry(sdf_kw_program)) header.program = header_string(sdf_kw_program, inner);
        if (header_entry(sdf_kw_version)) header.version = header_string(sdf_kw_version, inner);
        if (header_entry(sdf_kw_divider)) {
            StopSet divider_stop(inner, {sdf_tok_rparen});
            int depth = open(divider_stop);
            sdf_match(sdf_kw_divider, divider_stop);
            // A number token is accepted as the divider because '.' arrives as one;
            // sdf_hier_name_rule reads it the same way. For anything else '/' is the token
            // expected and reported.
            int token = next() == sdf_tok_number ? sdf_tok_number : sdf_tok_slash;
            header.divider = sdf_match(token, divider_stop) ? text() : std::string();
            close(depth);
        }
        if (header_entry(sdf_kw_voltage)) header.voltage = level(sdf_kw_voltage, inner);
        // Some tools write (PROCESS) without a string.
        if (header_entry(sdf_kw_process))
            header.process = header_string(sdf_kw_process, inner, true);
        if (header_entry(sdf_kw_temperature)) header.temperature = level(sdf_kw_temperature, inner);
        if (header_entry(sdf_kw_timescale)) {
            StopSet scale_stop(inner, {sdf_tok_rparen});
            sdf_timescale& scale = header.timescale.emplace();
            int depth = open(scale_stop);
            sdf_match(sdf_kw_timescale, scale_stop);
            sdf_number_rule(scale.number, scale_stop);
            // The unit is chosen from the token ahead, before it is taken. Any other token leaves
            // the unit unset and unread, and close() then reports it.
            switch (next()) {
            case sdf_kw_ns: scale.unit = sdf_time_unit::ns; break;
            case sdf_kw_ps: scale.unit = sdf_time_unit::ps; break;
            case sdf_kw_us: scale.unit = sdf_time_unit::us; break;
            default: break;
            }
            if (scale.unit) take();
            close(depth);
        }
    }

    // ------------------------------------------------------------ cells and instances
    void sdf_cell_rule(sdf_cell& cell, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_lparen, sdf_tok_rparen});
        int depth = open(inner);
        sdf_match(sdf_kw_cell, inner);
        {
            // The string is added to this set so that skipping over a damaged opening can stop at
            // the cell type, which is then still read.
            StopSet celltype_stop(inner, {sdf_tok_string});
            int celltype_depth = open(celltype_stop);
            sdf_match(sdf_kw_celltype, celltype_stop);
            if (sdf_match(sdf_tok_string, inner)) cell.celltype = text();
            close(celltype_depth);
        }
        // The first instance entry is read without a test, so a cell has at least one element in
        // instances; more are read only while "( INSTANCE" is ahead.
        do {
            sdf_instance_rule(cell.instances.emplace_back(), inner);
        } while (next() == sdf_tok_lparen && next(1) == sdf_kw_instance);
        if (next() == sdf_tok_lparen && next(1) == sdf_kw_correlation) {
            StopSet correlation_stop(inner, {sdf_tok_number, sdf_tok_plus, sdf_tok_minus});
            // Set as soon as the entry is recognized, so an entry whose string could not be read
            // still counts as present.
            cell.has_correlation = true;
            int correlation_depth = open(correlation_stop);
            sdf_match(sdf_kw_correlation, correlation_stop);
            if (sdf_match(sdf_tok_string, correlation_stop)) cell.correlation = text();
            // Either no number, one or three: once a second number begins, the third is required
            // and its absence is reported by sdf_number_rule.
            if (starts_number(next())) {
                sdf_number_rule(cell.correlation_numbers.emplace_back(), correlation_stop);
                if (starts_number(next())) {
                    sdf_number_rule(cell.correlation_numbers.emplace_back(), correlation_stop);
                    sdf_number_rule(cell.correlation_numbers.emplace_back(), correlation_stop);
                }
            }
            close(correlation_depth);
        }
        // Instance and correlation entries are behind us, so every further '(' in the cell is
        // taken as a timing specification. A cell may have none.
        while (next() == sdf_tok_lparen)
            sdf_timing_spec_rule(cell.timing_specs.emplace_back(), inner);
        close(depth);
    }

    void sdf_instance_rule(sdf_instance& instance, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_rparen});
        int depth = open(inner);
        sdf_match(sdf_kw_instance, inner);
        // An entry with neither '*' nor a name, "( INSTANCE )", is accepted and leaves has_path as
        // it was. Callers can tell it from a wildcard, which sets has_path too but changes the
        // kind.
        if (next() == sdf_tok_star) {
            take();
            instance.has_path = true;
            instance.kind = sdf_instance_kind::wildcard;
        } else if (is_ident_token(next())) {
            instance.has_path = true;
            sdf_hier_name_rule(instance.path, inner);
        }
        close(depth);
    }

    void sdf_ident_rule(sdf_ident& ident, const token_set* stop) {
        switch (next()) {
        case sdf_tok_name:
            take();
            // A plain name carries its name-table id in the token, while the keyword branches
            // below have to look theirs up.
            ident.name = scan_.current().value;
            break;
        case sdf_kw_z0:
        case sdf_kw_z1:
            // These two keywords are marked in kind besides getting a name, so a user of the tree
            // can tell them from ordinary identifiers. The name has a fixed spelling and does not
            // come from the token's text.
            take();
            ident.kind =
                scan_.current().kind == sdf_kw_z0 ? sdf_ident_kind::z0 : sdf_ident_kind::z1;
            ident.name = get_name_id(ident.kind == sdf_ident_kind::z0 ? "z0" : "z1");
            break;
        default:
            if (is_ident_token(next())) {
                // A keyword token stands where a name must be, so its text is entered in the name
                // table. The token has to be taken first, since text() reads the current one.
                take();
                ident.name = get_name_id(text());
            } else if (sdf_match(sdf_tok_name, stop)) {
                ident.name = scan_.current().value;
            }
            break;
        }
    }

    void sdf_hier_name_rule(sdf_hier_name& name, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_slash, sdf_tok_number});
        sdf_ident_rule(name.elements.emplace_back(), inner);
        // A number token between two elements counts as the '.' divider. Each divider is stored
        // with the element after it, so "a/b.c" gives three elements with '/' on b and '.' on c,
        // and the first keeps its default.
        while (next() == sdf_tok_slash || next() == sdf_tok_number) {
            take();
            char divider = scan_.current().kind == sdf_tok_slash ? '/' : '.';
            sdf_ident& element = name.elements.emplace_back();
            element.divider = divider;
            sdf_ident_rule(element, inner);
        }
    }

    // ------------------------------------------------------------ numbers and values
    static bool starts_number(int token) {
        // A sign counts as a start because the scanner delivers it as a token of its own; callers
        // use this test to decide whether an optional number is present.
        return token == sdf_tok_number || token == sdf_tok_plus || token == sdf_tok_minus;
    }

    void sdf_number_rule(sdf_number& number, const token_set* stop) {
        if (next() == sdf_tok_plus || next() == sdf_tok_minus) {
            // The sign is recorded apart from the digits, so text never includes it and "-3" is
            // kept as negative with text "3". After a sign without a number, text stays as it was.
            number.has_sign = true;
            number.negative = next() == sdf_tok_minus;
            take();
        }
        if (sdf_match(sdf_tok_number, stop)) number.text = text();
    }

    void sdf_triple_rule(sdf_triple& triple, const token_set* stop) {
        // Each of the three numbers may be left out but both colons are required: ":2:" sets only
        // typ and "1::3" sets min and max. An absent number leaves its optional empty, which
        // differs from a written 0.
        StopSet inner(stop, {sdf_tok_colon, sdf_tok_number, sdf_tok_plus, sdf_tok_minus});
        if (starts_number(next())) sdf_number_rule(triple.min.emplace(), inner);
        sdf_match(sdf_tok_colon, inner);
        if (starts_number(next())) sdf_number_rule(triple.typ.emplace(), inner);
        sdf_match(sdf_tok_colon, inner);
        if (starts_number(next())) sdf_number_rule(triple.max.emplace(), stop);
    }

    void sdf_rvalue_rule(sdf_rvalue& value, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_rparen});
        int depth = open(inner);
        // "()" is a valid value that keeps its place in a list. It is recorded as empty, so the
        // values after it do not move to another position.
        if (next() == sdf_tok_rparen)
            value.kind = sdf_rvalue_kind::empty;
        else
            number_or_triple(value, inner);
        close(depth);
    }

    void values_rule(std::vector<sdf_rvalue>& values, const token_set* stop) {
        // The list has at least one value and goes on while '(' is ahead. How many values make
        // sense for an entry is not checked here.
        StopSet inner(stop, {sdf_tok_lparen});
        do {
            sdf_rvalue_rule(values.emplace_back(), inner);
        } while (next() == sdf_tok_lparen);
    }

    // ------------------------------------------------------------ ports
    // [ number ] or [ number : number ] after a name.
    void index_rule(std::unique_ptr<sdf_index>& index, const token_set* stop) {
        // Without a '[' the pointer stays null, which is how the tree shows a port without an
        // index.
        if (next() != sdf_tok_lbracket) return;
        StopSet inner(stop, {sdf_tok_colon, sdf_tok_rbracket});
        take();
        index = std::make_unique<sdf_index>();
        index->kind = sdf_index_kind::single;
        sdf_number_rule(index->left, inner);
        // "[3]" keeps 3 in left with kind single; "[7:0]" has 7 in left and 0 in right. The
        // written order is kept, with no test of which bound is larger.
        if (next() == sdf_tok_colon) {
            take();
            index->kind = sdf_index_kind::range;
            sdf_number_rule(index->right, inner);
        }
        sdf_match(sdf_tok_rbracket, stop);
    }

    void sdf_port_instance_rule(sdf_port_instance& port, const token_set* stop) {
        // The '[' is in the set for the name only, so that an error in the name can still stop at
        // the index.
        StopSet inner(stop, {sdf_tok_lbracket});
        sdf_hier_name_rule(port.name, inner);
        index_rule(port.index, stop);
    }

    void sdf_edge_rule(sdf_edge& edge, const token_set* stop) {
        // The same Z0 and Z1 keywords that sdf_ident_rule reads as names are edges here; what they
        // mean depends only on where they stand.
        switch (next()) {
        case sdf_kw_posedge: edge.kind = sdf_edge_kind::posedge; break;
        case sdf_kw_negedge: edge.kind = sdf_edge_kind::negedge; break;
        case sdf_tok_edge_0z: edge.kind = sdf_edge_kind::edge_0z; break;
        case sdf_kw_z1: edge.kind = sdf_edge_kind::edge_z1; break;
        case sdf_tok_edge_1z: edge.kind = sdf_edge_kind::edge_1z; break;
        case sdf_kw_z0: edge.kind = sdf_edge_kind::edge_z0; break;
        case sdf_tok_number: edge.kind = sdf_edge_kind::number; break;
        default: fail(stop); return;
        }
        // Common to all accepted edges. It must come after the switch, which looks at the token
        // ahead, and before text(), which reads the token taken.
        take();
        if (edge.kind == sdf_edge_kind::number) edge.number = text();
    }

    void sdf_port_spec_rule(sdf_port_spec& spec, const token_set* stop) {
        // A '(' can only introduce an edge here, as in "( posedge clk )"; a bare name is a port
        // without one, and edge stays empty.
        if (next() != sdf_tok_lparen) {
            sdf_port_instance_rule(spec.port, stop);
            return;
        }
        // A name, Z0 or Z1 stops the skipping after a bad edge, so the port behind it can still be
        // read.
        StopSet inner(stop, {sdf_tok_rparen, sdf_tok_name, sdf_kw_z0, sdf_kw_z1});
        int depth = open(stop);
        sdf_edge_rule(spec.edge.emplace(), inner);
        sdf_port_instance_rule(spec.port, inner);
        close(depth);
    }

    void sdf_port_ref_rule(sdf_port_ref& ref, const token_set* stop) {
        // The parenthesis belongs to an instance entry that is written before the port. Without it
        // instance stays null.
        if (next() == sdf_tok_lparen) {
            StopSet inner(stop, {sdf_tok_name, sdf_kw_z0, sdf_kw_z1});
            ref.instance = std::make_unique<sdf_instance>();
            sdf_instance_rule(*ref.instance, inner);
        }
        sdf_port_instance_rule(ref.port, stop);
    }

    bool port_ref_follows() {
        // Values and instance entries both begin with '(', so the token after it has to be seen
        // before either rule is called.
        return is_ident_token(next()) || (next() == sdf_tok_lparen && next(1) == sdf_kw_instance);
    }

    // ------------------------------------------------------------ delays
    void sdf_timing_spec_rule(sdf_timing_spec& spec, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_lparen, sdf_tok_rparen});
        int depth = open(inner);
        if (next() == sdf_kw_timingcheck) {
            take();
            spec.kind = sdf_timing_spec_kind::timingcheck;
            do {
                sdf_tchk_def_rule(spec.checks.emplace_back(), inner);
            } while (next() == sdf_tok_lparen);
        } else {
            spec.kind = sdf_timing_spec_kind::delay;
            // The kind is already set to delay: any keyword other than TIMINGCHECK is treated as a
            // delay entry, and its mismatch is reported here.
            sdf_match(sdf_kw_delay, inner);
            do {
                sdf_deltype_rule(spec.deltypes.emplace_back(), inner);
            } while (next() == sdf_tok_lparen);
        }
        close(depth);
    }

    void sdf_deltype_rule(sdf_deltype& deltype, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_lparen, sdf_tok_rparen});
        int depth = open(inner);
        switch (next()) {
        case sdf_kw_pathpulse:
        case sdf_kw_globalpathpulse:
            // The kind is read from the token ahead, so it has to be set before take(), after
            // which next() is already the following token.
            deltype.kind = next() == sdf_kw_pathpulse ? sdf_deltype_kind::pathpulse
                                                      : sdf_deltype_kind::globalpathpulse;
            take();
            deltype.pathpulse = std::make_unique<sdf_pathpulse>();
            // The ports come as a pair or not at all: one name ahead makes both required.
            if (is_ident_token(next())) {
                deltype.pathpulse->has_ports = true;
                sdf_port_instance_rule(deltype.pathpulse->in_port, inner);
                sdf_port_instance_rule(deltype.pathpulse->out_port, inner);
            }
            sdf_rvalue_rule(deltype.pathpulse->first_value, inner);
            // Only a first value is required; a following '(' can only open the second, which
            // needs no further look ahead.
            if (next() == sdf_tok_lparen) {
                deltype.pathpulse->has_second_value = true;
                sdf_rvalue_rule(deltype.pathpulse->second_value, inner);
            }
            break;
        case sdf_kw_increment:
        case sdf_kw_absolute:
            deltype.kind = next() == sdf_kw_absolute ? sdf_deltype_kind::absolute
                                                     : sdf_deltype_kind::increment;
            take();
            do {
                sdf_del_def_rule(deltype.definitions.emplace_back(), inner);
            } while (next() == sdf_tok_lparen);
            break;
        default:
            // close() reports the entry and skips it
            break;
        }
        close(depth);
    }

    // IOPATH port_spec port values, after "( IOPATH".
    void iopath_rest(sdf_del_def& def, const token_set* stop) {
        // The names in the set let an error in the input port stop at the output port, and '('
        // lets it stop at the values.
        StopSet ports(stop, {sdf_tok_lparen, sdf_tok_name, sdf_kw_z0, sdf_kw_z1});
        sdf_port_spec_rule(def.input, ports);
        sdf_port_instance_rule(def.port.port, ports);
        values_rule(def.values, stop);
    }

    static std::optional<sdf_del_kind> del_kind(int keyword) {
        switch (keyword) {
        case sdf_kw_iopath: return sdf_del_kind::iopath;
        case sdf_kw_cond: return sdf_del_kind::cond;
        case sdf_kw_port: return sdf_del_kind::port;
        case sdf_kw_interconnect: return sdf_del_kind::interconnect;
        case sdf_kw_netdelay: return sdf_del_kind::netdelay;
        case sdf_kw_device: return sdf_del_kind::device;
        default: return std::nullopt;
        }
    }

    void sdf_del_def_rule(sdf_del_def& def, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_lparen, sdf_tok_rparen});
        StopSet ports(inner, {sdf_tok_name, sdf_kw_z0, sdf_kw_z1});
        int depth = open(inner);
        std::optional<sdf_del_kind> kind = del_kind(next());
        // The keyword is still unread here. The caller has already appended def, so an unknown
        // entry leaves a definition with default contents in the list.
        if (!kind) {
            close(depth);  // reports the entry and skips it
            return;
        }
        def.kind = *kind;
        take();
        switch (def.kind) {
        case sdf_del_kind::iopath: iopath_rest(def, inner); break;
        // The condition is followed by a complete IOPATH group of its own, so two groups are open
        // and must be closed innermost first. Its ports and values go into the same def, whose
        // kind stays cond.
        case sdf_del_kind::cond: {
            def.condition = std::make_unique<sdf_expr>();
            sdf_expr_rule(*def.condition, inner);
            StopSet iopath_stop(inner, {sdf_kw_iopath});
            int iopath_depth = open(iopath_stop);
            sdf_match(sdf_kw_iopath, inner);
            iopath_rest(def, inner);
            close(iopath_depth);
            break;
        }
        case sdf_del_kind::port:
            sdf_port_instance_rule(def.port.port, inner);
            values_rule(def.values, inner);
            break;
        case sdf_del_kind::interconnect:
            // The source is what the signal leaves and is read first; the names in ports allow
            // skipping to the second reference when the first is damaged.
            sdf_port_ref_rule(def.source, ports);
            sdf_port_ref_rule(def.port, inner);
            values_rule(def.values, inner);
            break;
        case sdf_del_kind::netdelay:
        case sdf_del_kind::device:
            // For NETDELAY the port is required and is read even when none is ahead, so its
            // absence is reported. For DEVICE it is optional: "( DEVICE (1:2:3) )" has a number
            // after the '(' and so no port.
            def.has_port = def.kind == sdf_del_kind::netdelay || port_ref_follows();
            if (def.has_port) sdf_port_ref_rule(def.port, inner);
            values_rule(def.values, inner);
            break;
        }
        close(depth);
    }

    // ------------------------------------------------------------ COND expressions
    void sdf_expr_rule(sdf_expr& expr, const token_set* stop) {
        // All binary operators are in the set, so after a bad operand the skipping can stop at the
        // next operator and the rest of the expression is still read.
        StopSet inner(
            stop,
            {sdf_tok_plus, sdf_tok_minus, sdf_tok_star,  sdf_tok_slash,       sdf_tok_percent,
             sdf_tok_eq,   sdf_tok_eq3,   sdf_tok_ne,    sdf_tok_ne3,         sdf_tok_and,
             sdf_tok_or,   sdf_tok_lt,    sdf_tok_le,    sdf_tok_gt,          sdf_tok_ge,
             sdf_tok_amp,  sdf_tok_bar,   sdf_tok_caret, sdf_tok_caret_tilde, sdf_tok_tilde_caret,
             sdf_tok_shr,  sdf_tok_shl});
        // The result is a flat list in written order with one operator fewer than operands. No
        // precedence is applied: "a == b && c" gives the operands a, b, c and the operators ==,
        // &&, and grouping is left to whoever uses the tree.
        sdf_cond_expr_rule(expr.operands.emplace_back(), inner);
        while (std::optional<sdf_binary_op> op = binary_op(next())) {
            take();
            expr.operators.push_back(*op);
            sdf_cond_expr_rule(expr.operands.emplace_back(), inner);
        }
    }

    void sdf_cond_expr_rule(sdf_cond_expr& expr, const token_set* stop) {
        // Nested parentheses, braces and '?' branches all come back through this rule, so this one
        // limit bounds the recursion and with it the stack used on deeply nested input.
        if (depth_ >= sdf_max_expression_depth) {
            fail(stop);
            return;
        }
        // The early return above comes before the increment and there is no other way out before
        // the decrement, so the counter is balanced.
        ++depth_;
        StopSet inner(stop, {sdf_tok_question, sdf_tok_colon});
        // The assignment is meant: the operator is stored and tested in one step. At most one is
        // read for each primary.
        if ((expr.unary = unary_op(next()))) take();
        sdf_primary_rule(expr.primary, inner);
        // The condition is just the primary with its unary operator, so in "a == b ? c : d" the
        // '?' belongs to b, and the whole "b ? c : d" is the second operand of ==.
        if (next() == sdf_tok_question) {
            take();
            expr.then_operand = std::make_unique<sdf_cond_expr>();
            sdf_cond_expr_rule(*expr.then_operand, inner);
            sdf_match(sdf_tok_colon, inner);
            expr.else_operand = std::make_unique<sdf_cond_expr>();
            // The last part goes back to the caller's set, as this operand's '?' and ':' are
            // behind it. A chain "a ? b : c ? d : e" nests in this branch and adds one level for
            // each '?'.
            sdf_cond_expr_rule(*expr.else_operand, stop);
        }
        --depth_;
    }

    void sdf_constant_rule(sdf_constant& constant, const token_set* stop) {
        // A constant is a number, a bit literal, or a number directly followed by a bit literal;
        // in the last case both parts are kept.
        if (next() == sdf_tok_number) {
            take();
            constant.number = text();
        }
        if (is_bit_token(next())) {
            // The distance from the first bit token is used as the enumerator, so sdf_bit_literal
            // has to keep the order of the four tokens.
            constant.bit = static_cast<sdf_bit_literal>(next() - sdf_tok_bit_b0);
            // Reached without a bit literal, which is an error only if no number came before it
            // either.
            take();
        } else if (constant.number.empty()) {
            fail(stop);
        }
    }

    void sdf_primary_rule(sdf_primary& primary, const token_set* stop) {
        switch (next()) {
        case sdf_tok_lbrace: {
            StopSet inner(stop, {sdf_tok_comma, sdf_tok_rbrace});
            primary.kind = sdf_primary_kind::braces;
            take();
            sdf_cond_expr_rule(primary.braces.emplace_back(), inner);
            // Something other than '}' or ',' after the first expression begins a second one:
            // "{2{a}}" keeps the number 2 and a nested brace primary that holds a.
            if (next() != sdf_tok_rbrace && next() != sdf_tok_comma) {
                sdf_cond_expr_rule(primary.braces.emplace_back(), inner);
                if (next() == sdf_tok_comma) {
                    take();
                    sdf_cond_expr_rule(primary.braces.emplace_back(), inner);
                }
            }
            sdf_match(sdf_tok_rbrace, stop);
            break;
        }
        case sdf_tok_lparen: {
            StopSet inner(stop, {sdf_tok_rparen});
            primary.kind = sdf_primary_kind::parenthesized;
            // The '(' is known to be ahead, so this open cannot fail and the plain caller's set is
            // enough.
            int depth = open(stop);
            primary.inner = std::make_unique<sdf_expr>();
            sdf_expr_rule(*primary.inner, inner);
            close(depth);
            break;
        }
        case sdf_tok_number:
        case sdf_tok_bit_b0:
        case sdf_tok_bit_b1:
        case sdf_tok_bit_B0:
        case sdf_tok_bit_B1:
            primary.kind = sdf_primary_kind::constant;
            sdf_constant_rule(primary.constant, stop);
            break;
        default:
            // Nothing that can begin a primary is ahead; kind keeps its default and fail() decides
            // whether to report.
            if (!is_ident_token(next())) {
                fail(stop);
                break;
            }
            StopSet inner(stop, {sdf_tok_lbracket});
            primary.kind = sdf_primary_kind::port;
            sdf_ident_rule(primary.name, inner);
            index_rule(primary.index, stop);
            break;
        }
    }

    // ------------------------------------------------------------ timing checks
    void sdf_scalar_node_rule(sdf_scalar_node& node, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_lbracket});
        sdf_ident_rule(node.name, inner);
        // Unlike index_rule this accepts one number only: a ':' after it is a syntax error at the
        // ']' that is expected.
        if (next() == sdf_tok_lbracket) {
            StopSet index_stop(stop, {sdf_tok_rbracket});
            take();
            node.has_index = true;
            sdf_number_rule(node.index, index_stop);
            sdf_match(sdf_tok_rbracket, stop);
        }
    }

    void sdf_tchk_condition_rule(sdf_tchk_condition& condition, const token_set* stop) {
        // An inverted condition ends after its node; a comparison written behind it is not read
        // here.
        if (next() == sdf_tok_not || next() == sdf_tok_tilde) {
            condition.kind = sdf_tchk_condition_kind::inverted;
            condition.inversion =
                next() == sdf_tok_not ? sdf_inversion::logical_not : sdf_inversion::bitwise_not;
            take();
            sdf_scalar_node_rule(condition.node, stop);
            return;
        }
        // The comparison tokens are in the set so that an error in the node can stop at the
        // operator and the constant is still read.
        StopSet inner(stop, {sdf_tok_eq, sdf_tok_eq3, sdf_tok_ne, sdf_tok_ne3});
        sdf_scalar_node_rule(condition.node, inner);
        std::optional<sdf_comparison> comparison;
        switch (next()) {
        case sdf_tok_eq: comparison = sdf_comparison::equal; break;
        case sdf_tok_eq3: comparison = sdf_comparison::case_equal; break;
        case sdf_tok_ne: comparison = sdf_comparison::not_equal; break;
        case sdf_tok_ne3: comparison = sdf_comparison::case_not_equal; break;
        // No comparison follows: the node alone is the condition and kind keeps its default.
        default: return;
        }
        take();
        condition.kind = sdf_tchk_condition_kind::comparison;
        condition.comparison = *comparison;
        sdf_constant_rule(condition.constant, stop);
    }

    void sdf_port_tchk_rule(sdf_port_tchk& port, const token_set* stop) {
        // The keyword has to be seen too, because a port with an edge, "( posedge clk )", begins
        // with the same '('.
        if (next() == sdf_tok_lparen && next(1) == sdf_kw_cond) {
            StopSet inner(stop,
                          {sdf_tok_lparen, sdf_tok_rparen, sdf_tok_name, sdf_kw_z0, sdf_kw_z1});
            int depth = open(stop);
            // This is the COND keyword, already recognized by the look ahead.
            take();
            port.condition = std::make_unique<sdf_tchk_condition>();
            sdf_tchk_condition_rule(*port.condition, inner);
            sdf_port_spec_rule(port.port, inner);
            close(depth);
            return;
        }
        sdf_port_spec_rule(port.port, stop);
    }

    // ( port_ref port_ref ) of SUM and DIFF.
    void path_rule(std::vector<sdf_port_ref>& ports, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_lparen, sdf_tok_rparen, sdf_tok_name, sdf_kw_z0, sdf_kw_z1});
        int depth = open(inner);
        // The two ends are appended to one flat list, so paths can be told apart only by position:
        // entries 0 and 1 are the first path, 2 and 3 the second. Both are appended even after an
        // error, which keeps the pairs aligned.
        sdf_port_ref_rule(ports.emplace_back(), inner);
        sdf_port_ref_rule(ports.emplace_back(), inner);
        close(depth);
    }

    void sdf_tchk_def_rule(sdf_tchk_def& def, const token_set* stop) {
        StopSet inner(stop, {sdf_tok_lparen, sdf_tok_rparen});
        StopSet ports(inner, {sdf_tok_name, sdf_kw_z0, sdf_kw_z1});
        int depth = open(inner);
        int keyword = next();
        // Reads everything after the keyword of an ordinary check. The flags say how many ports
        // and values its form has; each part asked for is required, and its has_second field is
        // set before it is read.
        auto check = [&](sdf_check_kind kind, bool two_ports, bool two_values) {
            def.kind = sdf_tchk_kind::check;
            def.check = kind;
            take();
            sdf_port_tchk_rule(def.first_port, ports);
            if (two_ports) {
                def.has_second_port = true;
                sdf_port_tchk_rule(def.second_port, ports);
            }
            sdf_rvalue_rule(def.first_value, inner);
            if (two_values) {
                def.has_second_value = true;
                sdf_rvalue_rule(def.second_value, inner);
            }
        };
        // Marks the entry and takes its keyword; ports and values differ between the constraints
        // and are read in their own cases.
        auto constraint = [&](sdf_constraint_kind kind) {
            def.kind = sdf_tchk_kind::constraint;
            def.constraint = kind;
            take();
        };
        switch (keyword) {
        case sdf_kw_setup: check(sdf_check_kind::setup, true, false); break;
        case sdf_kw_hold: check(sdf_check_kind::hold, true, false); break;
        case sdf_kw_recovery: check(sdf_check_kind::recovery, true, false); break;
        case sdf_kw_removal: check(sdf_check_kind::removal, true, false); break;
        case sdf_kw_skew: check(sdf_check_kind::skew, true, false); break;
        case sdf_kw_setuphold: check(sdf_check_kind::setuphold, true, true); break;
        case sdf_kw_nochange: check(sdf_check_kind::nochange, true, true); break;
        case sdf_kw_width: check(sdf_check_kind::width, false, false); break;
        case sdf_kw_period: check(sdf_check_kind::period, false, false); break;
        case sdf_kw_pathcontraint:
            constraint(sdf_constraint_kind::pathconstraint);
            // One port here and at least one in the loop, so a path has two or more. The loop ends
            // at the first '(' that does not open an instance entry, which is the first value.
            sdf_port_ref_rule(def.constraint_ports.emplace_back(), ports);
            do {
                sdf_port_ref_rule(def.constraint_ports.emplace_back(), ports);
            } while (port_ref_follows());
            sdf_rvalue_rule(def.first_value, inner);
            def.has_second_value = true;
            sdf_rvalue_rule(def.second_value, inner);
            break;
        case sdf_kw_sum:
            constraint(sdf_constraint_kind::sum);
            path_rule(def.constraint_ports, inner);
            // With the path before the loop this makes at least two. More are read while the '('
            // is followed by a name or another '(', since a value has a number, a sign, ':' or ')'
            // there.
            do {
                path_rule(def.constraint_ports, inner);
            } while (next() == sdf_tok_lparen &&
                     (next(1) == sdf_tok_lparen || is_ident_token(next(1))));
            sdf_rvalue_rule(def.first_value, inner);
            // The second value is optional, so the token after the '(' is checked against
            // everything a value can begin with, including the ')' of an empty one.
            if (next() == sdf_tok_lparen &&
                (next(1) == sdf_tok_rparen || next(1) == sdf_tok_colon || starts_number(next(1)))) {
                def.has_second_value = true;
                sdf_rvalue_rule(def.second_value, inner);
            }
            break;
        case sdf_kw_diff:
            constraint(sdf_constraint_kind::diff);
            // Exactly two paths are read, hence four entries in constraint_ports, and any '('
            // after the first value can be taken as the second value without a closer look.
            path_rule(def.constraint_ports, inner);
            path_rule(def.constraint_ports, inner);
            sdf_rvalue_rule(def.first_value, inner);
            if (next() == sdf_tok_lparen) {
                def.has_second_value = true;
                sdf_rvalue_rule(def.second_value, inner);
            }
            break;
        case sdf_kw_skewcontraint:
            constraint(sdf_constraint_kind::skewconstraint);
            // Stored in the port part of first_port, so its condition stays null: this form reads
            // a port with an optional edge but no COND.
            sdf_port_spec_rule(def.first_port.port, inner);
            sdf_rvalue_rule(def.first_value, inner);
            break;
        default:
            // close() reports the entry and skips it
            break;
        }
        close(depth);
    }

    SdfScanner scan_;
    // Borrowed from the caller and never closed here; the details of each error go to it, while
    // the line with the count goes to the host.
    std::FILE* messages_;
    // While true, missing tokens are passed over silently. Set when input is skipped, cleared when
    // an expected token or a group's own parenthesis is taken.
    bool recovering_ = false;
    int last_error_line_ = 0;  // none yet: lines count from 1
    int depth_ = 0;            // nesting of COND expressions
    int paren_depth_ = 0;      // parentheses taken and not yet closed
};

}  // namespace

// Returns a tree even for input with syntax errors, holding what could be read. The pointer
// therefore does not tell whether the text was correct; errors show only in what was reported.
std::unique_ptr<sdf_delay_file> parse_sdf(std::string text, std::FILE* messages) {
    SdfParser parser(std::move(text), messages);
    return parser.parse();
}

std::unique_ptr<sdf_delay_file> read_sdf(const std::string& file_name, std::FILE* messages) {
    // A device or a pipe could feed it without end: regular files only.
    std::FILE* file = search_open(file_name, "rb", nullptr, opened_files::regular_only);
    // Reading below needs an open file, so a failed open has to end here.
    if (!file) fatal("C0142 : Could not open SDF file");
    std::string text;
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
    // The whole text is in memory by now, so the file can be closed before parsing starts.
    std::fclose(file);
    return parse_sdf(std::move(text), messages);
}

}  // namespace tarn
