/*
 * Binds a parsed SQL statement to the schema: it resolves table and column names, gives every
 * expression a type, and coerces compared operands between dates, numbers and text. It also checks
 * function calls, aggregates, GROUP BY and ORDER BY, and rewrites `*=`/`=*` conditions into
 * outer-join records. Binder walks the statement top-down and keeps a stack of Scopes so that
 * nested sub-selects can reach outer tables, along with flags for where aggregates may appear and
 * whether a select is being bound. Under an active session limit it also attaches a filtering
 * select to each read table, wraps fallible conditions in guards, and ANDs the limit into UPDATE
 * and DELETE. Results go into the Translation and into fields of the AST itself. Any error throws
 * ResolveFailure, which Resolver::resolve turns into a SqlError carrying a source position.
 */
#include "resolver.h"

#include "common/dates.h"
#include "common/gbk.h"
#include "orglimit.h"
#include "parser.h"
#include "schema.h"

#include <functional>

namespace corvexa::sql {
namespace {

// Carries a SqlError out of any depth of recursion; only Resolver::resolve catches it.
struct ResolveFailure {
    SqlError error;
};

// Never returns, so code that follows a fail call in the same branch runs only when the check
// passed; the Star case of expr relies on this instead of a return.
[[noreturn]] void fail(const QString& message, int pos) {
    throw ResolveFailure{{message, pos}};
}

// One level of name lookup. tables points at a select's FROM list, at m_single for UPDATE/DELETE,
// or at an empty vector for INSERT VALUES; select is null outside selects.
struct Scope {
    std::vector<TableRef>* tables = nullptr;
    Select* select = nullptr;
};

// Only the six plain comparisons; the outer-join forms are tested separately by isOuterJoinOp.
bool isComparison(const QString& op) {
    return op == u"=" || op == u"<>" || op == u"<" || op == u">" || op == u"<=" || op == u">=";
}
// Old-style outer joins; extractOuterJoins keeps the rows of the left side for `*=` and of the
// right side for `=*`.
bool isOuterJoinOp(const QString& op) {
    return op == u"*=" || op == u"=*";
}
bool isNumeric(SqlType t) {
    return t == SqlType::Integer || t == SqlType::Float || t == SqlType::Decimal;
}

// Decides what may stand where predicate() wants a condition. Columns, arithmetic, functions, CASE
// and literals are not conditions, so `WHERE a + 1` is refused.
bool isPredicate(const Expr& e) {
    switch (e.kind) {
    case ExprKind::Binary:
        return isComparison(e.text) || isOuterJoinOp(e.text) || e.text == u"AND" || e.text == u"OR";
    case ExprKind::Unary:
        return e.text == u"NOT";
    case ExprKind::IsNull:
    case ExprKind::InList:
    case ExprKind::InSelect:
    case ExprKind::Between:
    case ExprKind::Like:
    case ExprKind::Exists:
        return true;
    default:
        return false;
    }
}

// The argument-count bounds are inclusive; aggregate decides where the call is allowed and forbids
// nesting.
struct FunctionInfo {
    int minArgs;
    int maxArgs;
    bool aggregate;
};

// Built once on first use. Keys are upper case and lookup by e.text is exact. ROUND takes 1 or 2
// arguments, and COUNT(*) counts its star as the one argument.
const QHash<QString, FunctionInfo>& functions() {
    static const QHash<QString, FunctionInfo> f = {
        {QStringLiteral("COUNT"), {1, 1, true}},      {QStringLiteral("MAX"), {1, 1, true}},
        {QStringLiteral("MIN"), {1, 1, true}},        {QStringLiteral("SUM"), {1, 1, true}},
        {QStringLiteral("AVG"), {1, 1, true}},        {QStringLiteral("YEAR"), {1, 1, false}},
        {QStringLiteral("MONTH"), {1, 1, false}},     {QStringLiteral("DAY"), {1, 1, false}},
        {QStringLiteral("GETDATE"), {0, 0, false}},   {QStringLiteral("LEN"), {1, 1, false}},
        {QStringLiteral("UPPER"), {1, 1, false}},     {QStringLiteral("LOWER"), {1, 1, false}},
        {QStringLiteral("LTRIM"), {1, 1, false}},     {QStringLiteral("RTRIM"), {1, 1, false}},
        {QStringLiteral("SUBSTRING"), {3, 3, false}}, {QStringLiteral("LEFT"), {2, 2, false}},
        {QStringLiteral("RIGHT"), {2, 2, false}},     {QStringLiteral("ISNULL"), {2, 2, false}},
        {QStringLiteral("ABS"), {1, 1, false}},       {QStringLiteral("ROUND"), {1, 2, false}},
    };
    return f;
}

// Structural equality of bound expressions, used to match ORDER BY items to output items and items
// to GROUP BY entries. Columns are equal only when bound to the same table index and scope depth,
// so both sides must be bound first. Sub-selects, stars and parameters never compare equal, so two
// uses of `:p` stay distinct. Integer literals compare by value, so `01` and `1` match; text
// literals compare case-sensitively.
bool sameExpr(const Expr& a, const Expr& b) {
    if (a.kind != b.kind || a.args.size() != b.args.size() || a.negated != b.negated) return false;
    switch (a.kind) {
    case ExprKind::Column:
        return a.column == b.column && a.tableIndex == b.tableIndex && a.scopeDepth == b.scopeDepth;
    case ExprKind::Literal:
        if (a.literal != b.literal) return false;
        if (a.literal == LiteralKind::Integer) return a.intValue == b.intValue;
        if (a.literal == LiteralKind::Float) return a.floatValue == b.floatValue;
        return a.text == b.text;
    case ExprKind::Function:
        if (a.text != b.text || a.distinct != b.distinct || a.countStar != b.countStar) return false;
        break;
    case ExprKind::Binary:
    case ExprKind::Unary:
        if (a.text != b.text) return false;
        break;
    case ExprKind::Subquery:
    case ExprKind::InSelect:
    case ExprKind::Exists:
    case ExprKind::Star:
    case ExprKind::Parameter:
        return false;
    default:
        break;
    }
    // Kind and argument count already match, so the children can be compared pairwise.
    for (size_t i = 0; i < a.args.size(); ++i) {
        if (!sameExpr(*a.args[i], *b.args[i])) return false;
    }
    return true;
}

// Binds one statement and mutates its AST in place. limitRead and guarded create nested Binders
// with their own scratch Translation, so their work never reaches m_out.
class Binder {
public:
    Binder(const Schema& schema, const TranslateOptions& options, Translation& out)
        : m_schema(schema), m_options(options), m_out(out) {}

    // For a select, targetTable is set only when FROM has exactly one table, and only after
    // select() has filled from[0].table.
    void statement(Statement& stmt) {
        switch (stmt.kind) {
        case StatementKind::Select:
            m_out.isQuery = true;
            select(*stmt.select, true);
            if (stmt.select->from.size() == 1) m_out.targetTable = stmt.select->from[0].table->name;
            break;
        case StatementKind::Insert:
            insert(stmt);
            break;
        case StatementKind::Update:
            update(stmt);
            break;
        case StatementKind::Delete:
            remove(stmt);
            break;
        }
    }

private:
    const Schema& m_schema;
    // Held by value; the nested Binders pass their own unlimited options.
    TranslateOptions m_options;
    Translation& m_out;
    // Innermost scope last; a column's scopeDepth counts scopes outward from the top, so 0 means
    // the current select.
    std::vector<Scope> m_scopes;
    // columnRef reads this together with limited(): outside a select (UPDATE SET and WHERE, DELETE
    // WHERE), an unlimited session may still name secret columns.
    bool m_inSelect = false; // secret columns may not be read by queries
    // Number of aggregate calls whose arguments are being bound in the current select; subquery
    // resets it to 0 so that a sub-select inside an aggregate may use its own aggregates.
    int m_aggregateDepth = 0;
    // Switched by select() per clause: true for the output list, HAVING and ORDER BY; false for
    // ON, WHERE and GROUP BY.
    bool m_aggregateAllowed = false;

    // Fills ref.table and the exposed name, with the alias taking precedence over the table name;
    // an unknown table fails at the reference's position.
    const TableDef* lookupTable(TableRef& ref) {
        const TableDef* t = m_schema.table(ref.name);
        if (!t) fail(QStringLiteral("未知的表 %1").arg(ref.name), ref.pos);
        ref.table = t;
        ref.exposedName = ref.alias.isEmpty() ? ref.name : ref.alias;
        return t;
    }

    // Exposed names must be unique, compared case-insensitively: `from A, A` fails while `from A,
    // A x` binds.
    void bindTables(std::vector<TableRef>& tables) {
        for (size_t i = 0; i < tables.size(); ++i) {
            lookupTable(tables[i]);
            for (size_t j = 0; j < i; ++j) {
                if (tables[j].exposedName.compare(tables[i].exposedName, Qt::CaseInsensitive) == 0)
                    fail(QStringLiteral("表名或别名 %1 重复出现").arg(tables[i].exposedName), tables[i].pos);
            }
        }
    }

    // Searches scopes from innermost outward, and the first scope with a match binds the column,
    // so a correlated reference gets a depth above 0. A qualifier is matched against exposed names
    // first, then against the real table name of aliased tables, so `T.x` still finds `from T a`;
    // that second loop keeps the last match.
    void columnRef(Expr& e) {
        for (int depth = 0; depth < int(m_scopes.size()); ++depth) {
            Scope& scope = m_scopes[m_scopes.size() - 1 - size_t(depth)];
            auto& tables = *scope.tables;
            int found = -1;
            const ColumnDef* col = nullptr;
            if (!e.qualifier.isEmpty()) {
                for (size_t i = 0; i < tables.size(); ++i) {
                    if (tables[i].exposedName.compare(e.qualifier, Qt::CaseInsensitive) == 0) found = int(i);
                }
                if (found < 0) {
                    for (size_t i = 0; i < tables.size(); ++i) {
                        if (tables[i].alias.isEmpty()
                                ? false
                                : tables[i].table->name.compare(e.qualifier, Qt::CaseInsensitive) == 0)
                            found = int(i);
                    }
                }
                // The qualifier names no table here, so the outer scope is tried; this is how a
                // correlated sub-select reaches the outer table.
                if (found < 0) continue;
                col = tables[size_t(found)].table->column(e.name);
                // The table was found but lacks the column, which fails at once without looking at
                // outer scopes.
                if (!col)
                    fail(QStringLiteral("表 %1 中没有字段 %2").arg(tables[size_t(found)].table->name, e.name),
                         e.pos);
            } else {
                // Every table of this scope is checked; two tables holding the name is an
                // ambiguity error even if only one of them was meant. No match moves on to the
                // outer scope.
                for (size_t i = 0; i < tables.size(); ++i) {
                    const ColumnDef* c = tables[i].table->column(e.name);
                    if (!c) continue;
                    if (found >= 0)
                        fail(QStringLiteral("字段 %1 不明确：%2 和 %3 都有这个字段")
                                 .arg(e.name, tables[size_t(found)].exposedName, tables[i].exposedName),
                             e.pos);
                    found = int(i);
                    col = c;
                }
                if (found < 0) continue;
            }
            // A session may not use the password in any expression (a condition
            // would tell about it, a value would copy it).
            if (col->secret && (m_inSelect || limited()) && !m_options.allowSecret)
                fail(QStringLiteral("字段 %1 不允许读取").arg(col->name), e.pos);
            // Each distinct column read from this table reference is recorded once, in order of
            // first use.
            auto& used = tables[size_t(found)].columnsUsed;
            if (std::find(used.begin(), used.end(), col) == used.end()) used.push_back(col);
            e.tableIndex = found;
            e.scopeDepth = depth;
            e.column = col;
            e.type = sqlTypeOf(col->type);
            return;
        }
        // Reached only when no scope resolved the reference; a qualifier that matched nothing is
        // reported rather than the column.
        if (!e.qualifier.isEmpty()) fail(QStringLiteral("未知的表名或别名 %1").arg(e.qualifier), e.pos);
        fail(QStringLiteral("未知的字段 %1").arg(e.name), e.pos);
    }

    // Marks an operand that meets a date so that the generator converts it.
    void coerceToDate(Expr& operand, bool againstColumn) {
        if (operand.type == SqlType::DateTime || operand.type == SqlType::Null) return;
        if (operand.kind == ExprKind::Literal && operand.literal == LiteralKind::Text) {
            auto parsed = dates::parseDateText(operand.text);
            if (!parsed)
                fail(QStringLiteral("'%1' 不是有效的日期（应为 yyyy-mm-dd）").arg(operand.text), operand.pos);
            operand.coerce = DateCoercion::FromText;
            operand.dateValue = *parsed;
        } else if (isNumeric(operand.type)) {
            operand.coerce = againstColumn ? DateCoercion::FromDayNumber : DateCoercion::FromElapsedDays;
            if (operand.kind == ExprKind::Literal) {
                double v =
                    operand.literal == LiteralKind::Integer ? double(operand.intValue) : operand.floatValue;
                operand.dateValue = againstColumn ? dates::fromDayNumber(v) : dates::fromElapsedDays(v);
                if (!operand.dateValue.isValid())
                    fail(QStringLiteral("%1 超出日期的范围").arg(operand.text), operand.pos);
            }
        } else if (operand.type == SqlType::Text) {
            operand.coerce = DateCoercion::FromText;
        } else if (operand.type != SqlType::Unknown) {
            fail(QStringLiteral("%1值不能与日期比较").arg(typeName(operand.type)), operand.pos);
        }
    }

    static bool isDateColumn(const Expr& e) {
        return e.kind == ExprKind::Column && e.type == SqlType::DateTime;
    }

    // Text compared with a number is read as a number: a literal here, where
    // one that is no number is refused; any other text per row, where text
    // that is no number compares as no value. The two engines would otherwise
    // disagree (SQLite orders every number before every text, PostgreSQL
    // refuses the comparison).
    void coerceToNumber(Expr& operand) {
        if (operand.kind == ExprKind::Literal && operand.literal == LiteralKind::Text) {
            double v = 0;
            if (!readNumberText(operand.text, &v))
                fail(QStringLiteral("'%1' 不是数值，不能与数值比较").arg(operand.text.left(40)), operand.pos);
            bool whole = false;
            const qint64 n = operand.text.contains(u'.') ? 0 : operand.text.trimmed().toLongLong(&whole);
            operand.literal = whole ? LiteralKind::Integer : LiteralKind::Float;
            operand.intValue = n;
            operand.floatValue = v;
            operand.type = whole ? SqlType::Integer : SqlType::Float;
            return;
        }
        // Non-literal text is converted per row, and from here on it is typed Float so later
        // unification treats it as a number.
        operand.numberFromText = true;
        operand.type = SqlType::Float;
    }

    // Booleans count as numbers, so text compared with a boolean is also read as a number.
    static bool isNumberLike(SqlType t) { return isNumeric(t) || t == SqlType::Boolean; }

    static bool isWholeLiteral(const Expr& e) {
        return e.kind == ExprKind::Literal && e.literal == LiteralKind::Integer;
    }
    // The leftmost whole number of a subtraction of whole numbers (2026-01-01),
    // or null when the expression is anything else.
    static const Expr* wholeSubtraction(const Expr& e) {
        if (isWholeLiteral(e)) return &e;
        if (e.kind != ExprKind::Binary || e.text != u"-" || !isWholeLiteral(*e.args[1])) return nullptr;
        return wholeSubtraction(*e.args[0]);
    }
    // A date written without quotes: 2026-01-01 is the number 2024, and 2026
    // alone a day of 1905; compared with a date either gives rows silently
    // wrong. Day numbers (39583.00) and numbers from columns stay as they were.
    void refuseBareDate(const Expr& operand) {
        const Expr* first = wholeSubtraction(operand);
        if (!first) return;
        const bool subtraction = first != &operand;
        const bool year = first->intValue >= 1900 && first->intValue <= 2100;
        if (year && (subtraction || first->text.size() == 4))
            fail(QStringLiteral("日期要写在引号中，例如 '2026-01-01'"), first->pos);
    }

    // Two operands that are compared: a date on one side makes the other a
    // date; a number on one side makes text on the other a number.
    void unifyForComparison(Expr& a, Expr& b) {
        if (a.type == SqlType::DateTime && b.type != SqlType::DateTime) {
            refuseBareDate(b);
            coerceToDate(b, isDateColumn(a));
        } else if (b.type == SqlType::DateTime && a.type != SqlType::DateTime) {
            refuseBareDate(a);
            coerceToDate(a, isDateColumn(b));
        } else if (isNumberLike(a.type) && b.type == SqlType::Text)
            coerceToNumber(b);
        else if (isNumberLike(b.type) && a.type == SqlType::Text)
            coerceToNumber(a);
    }

    // A value against several (In, Between): once one of them made the value a
    // number, the ones before it become numbers too.
    void unifyAll(Expr& value, const std::vector<ExprPtr>& others, size_t from) {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = from; i < others.size(); ++i)
                unifyForComparison(value, *others[i]);
    }

    // Only text literals written to text columns of nonzero width are checked. The width is in
    // bytes of the GBK encoding, where a CJK character takes two, so six such characters (12
    // bytes) do not fit width 10.
    void checkFits(const ColumnDef& col, const TableDef& table, const Expr& value) {
        if (col.type == ColumnType::Text && col.width > 0 && value.kind == ExprKind::Literal &&
            value.literal == LiteralKind::Text) {
            int w = gbk::byteWidth(value.text);
            if (w > col.width)
                fail(QStringLiteral("值 '%1' 有 %2 字节，超出字段 %3.%4 的宽度 %5 字节")
                         .arg(value.text.left(40))
                         .arg(w)
                         .arg(table.name, col.name)
                         .arg(col.width),
                     value.pos);
        }
    }

    // Shared by INSERT VALUES and UPDATE SET. Only a literal NULL is caught for required columns.
    // Date columns read numbers as day numbers.
    void assignTo(const ColumnDef& col, const TableDef& table, Expr& value) {
        if (col.type == ColumnType::Serial && !m_options.writeSerials)
            fail(QStringLiteral("字段 %1 由服务器分配，不能写入").arg(col.name), value.pos);
        if (col.required && value.kind == ExprKind::Literal && value.literal == LiteralKind::Null)
            fail(QStringLiteral("字段 %1.%2 不能为空").arg(table.name, col.name), value.pos);
        if (col.type == ColumnType::DateTime) coerceToDate(value, true);
        checkFits(col, table, value);
    }

    // where names the clause in the error message; the expression is bound before its shape is
    // checked.
    void predicate(Expr& e, const char* where) {
        expr(e);
        if (!isPredicate(e))
            fail(QStringLiteral("%1 后应为条件（比较、Like、In、Is NULL 等）").arg(QLatin1String(where)),
                 e.pos);
    }

    // Sets e.type for every kind, and callers read the types of the arguments right after binding
    // them.
    void expr(Expr& e) {
        switch (e.kind) {
        case ExprKind::Literal:
            switch (e.literal) {
            case LiteralKind::Null:
                e.type = SqlType::Null;
                break;
            case LiteralKind::Integer:
                e.type = SqlType::Integer;
                break;
            case LiteralKind::Float:
                e.type = SqlType::Float;
                break;
            case LiteralKind::Text:
                e.type = SqlType::Text;
                break;
            }
            return;
        case ExprKind::Column:
            columnRef(e);
            return;
        case ExprKind::Star:
            fail(QStringLiteral("* 只能用在输出列表中"), e.pos);
        // Parameters are numbered in binding order, so a name used twice takes two slots. Unknown
        // type keeps unification from coercing them.
        case ExprKind::Parameter:
            if (!m_options.allowParameters) fail(QStringLiteral("语句中不能使用参数 :%1").arg(e.name), e.pos);
            e.parameterIndex = int(m_out.parameters.size());
            m_out.parameters << e.name;
            e.type = SqlType::Unknown;
            return;
        // Unary signs accept numbers, NULL or parameters only, and keep the operand's type.
        case ExprKind::Unary:
            if (e.text == u"NOT") {
                predicate(*e.args[0], "NOT");
                e.type = SqlType::Boolean;
            } else {
                expr(*e.args[0]);
                if (!isNumeric(e.args[0]->type) && e.args[0]->type != SqlType::Unknown &&
                    e.args[0]->type != SqlType::Null)
                    fail(QStringLiteral("正负号只能用于数值"), e.pos);
                e.type = e.args[0]->type;
            }
            return;
        case ExprKind::Binary:
            binary(e);
            return;
        case ExprKind::IsNull:
            expr(*e.args[0]);
            e.type = SqlType::Boolean;
            return;
        // args[0] is the tested value and the rest is the list.
        case ExprKind::InList:
            for (auto& a : e.args)
                expr(*a);
            unifyAll(*e.args[0], e.args, 1);
            e.type = SqlType::Boolean;
            return;
        // The sub-select is bound in its own scope; its single output item may be coerced to match
        // the value, for example text against a date.
        case ExprKind::InSelect: {
            expr(*e.args[0]);
            subquery(*e.subquery);
            if (e.subquery->items.size() != 1)
                fail(QStringLiteral("In 中的子查询只能有一个输出列"), e.subquery->pos);
            Expr& item = *e.subquery->items[0].expr;
            unifyForComparison(*e.args[0], item);
            e.type = SqlType::Boolean;
            return;
        }
        // args are the value, the low bound and the high bound, each unified with the value.
        case ExprKind::Between:
            for (auto& a : e.args)
                expr(*a);
            unifyAll(*e.args[0], e.args, 1);
            e.type = SqlType::Boolean;
            return;
        // Neither the value nor the pattern is type-checked or coerced.
        case ExprKind::Like:
            for (auto& a : e.args)
                expr(*a);
            e.type = SqlType::Boolean;
            return;
        case ExprKind::Exists:
            subquery(*e.subquery);
            e.type = SqlType::Boolean;
            return;
        // A scalar sub-select takes the type of its one output column.
        case ExprKind::Subquery:
            subquery(*e.subquery);
            if (e.subquery->items.size() != 1)
                fail(QStringLiteral("作为值的子查询只能有一个输出列"), e.subquery->pos);
            e.type = e.subquery->items[0].expr->type;
            return;
        // args are laid out as [operand] (when, then)* [else]. The result type is that of the
        // first THEN or ELSE that is not NULL, and later branches are not checked against it:
        // `CASE WHEN c THEN NULL ELSE 5 END` is Integer.
        case ExprKind::Case: {
            size_t i = 0;
            if (e.caseHasOperand) expr(*e.args[i++]);
            SqlType result = SqlType::Null;
            size_t whenEnd = e.args.size() - (e.caseHasElse ? 1 : 0);
            for (; i + 1 < whenEnd; i += 2) {
                // In a simple CASE each WHEN value is compared with the operand in args[0]; in a
                // searched CASE each WHEN must be a condition.
                if (e.caseHasOperand) {
                    expr(*e.args[i]);
                    unifyForComparison(*e.args[0], *e.args[i]);
                } else {
                    predicate(*e.args[i], "WHEN");
                }
                expr(*e.args[i + 1]);
                if (result == SqlType::Null) result = e.args[i + 1]->type;
            }
            if (e.caseHasElse) {
                expr(*e.args.back());
                if (result == SqlType::Null) result = e.args.back()->type;
            }
            e.type = result;
            return;
        }
        case ExprKind::Function:
            function(e);
            return;
        }
    }

    // AND and OR need conditions on both sides. Comparisons unify their operands and give Boolean.
    // Everything else is arithmetic, whose type comes from the rules below.
    void binary(Expr& e) {
        const QString& op = e.text;
        if (op == u"AND" || op == u"OR") {
            predicate(*e.args[0], op == u"AND" ? "AND" : "OR");
            predicate(*e.args[1], op == u"AND" ? "AND" : "OR");
            e.type = SqlType::Boolean;
            return;
        }
        expr(*e.args[0]);
        expr(*e.args[1]);
        Expr& a = *e.args[0];
        Expr& b = *e.args[1];
        if (isComparison(op) || isOuterJoinOp(op)) {
            unifyForComparison(a, b);
            e.type = SqlType::Boolean;
            return;
        }
        // Text literals may take part in arithmetic but text from columns or expressions may not,
        // and booleans are refused. A Float or Decimal on either side gives Float and anything
        // else gives Integer, so `Integer + NULL` is Integer.
        auto numericResult = [&] {
            for (const Expr* x : {&a, &b}) {
                if (x->type == SqlType::Text && !(x->kind == ExprKind::Literal))
                    fail(QStringLiteral("文本不能参与运算 %1").arg(op), e.pos);
                if (x->type == SqlType::Boolean) fail(QStringLiteral("逻辑值不能参与运算 %1").arg(op), e.pos);
            }
            bool isFloat = a.type == SqlType::Float || b.type == SqlType::Float ||
                           a.type == SqlType::Decimal || b.type == SqlType::Decimal;
            return isFloat ? SqlType::Float : SqlType::Integer;
        };
        // `||` is concatenation, with no check on its operands.
        if (op == u"||") {
            e.type = SqlType::Text;
        } else if (op == u"+") {
            if (a.type == SqlType::DateTime || b.type == SqlType::DateTime) {
                Expr& other = a.type == SqlType::DateTime ? b : a;
                if (other.type == SqlType::Text) fail(QStringLiteral("日期不能与文本相加"), e.pos);
                e.type = SqlType::DateTime;
            } else if (a.type == SqlType::Text || b.type == SqlType::Text) {
                if (isNumeric(a.type) || isNumeric(b.type)) fail(QStringLiteral("文本不能与数值相加"), e.pos);
                e.text = QStringLiteral("||");
                e.type = SqlType::Text;
            } else {
                e.type = numericResult();
            }
        } else if (op == u"-") {
            // A date minus a number, NULL or parameter gives a date; a number minus a date is
            // refused.
            if (a.type == SqlType::DateTime && b.type == SqlType::DateTime) {
                e.type = SqlType::DateTime; // elapsed time, as a date from 1900-01-01
            } else if (a.type == SqlType::DateTime &&
                       (isNumeric(b.type) || b.type == SqlType::Null || b.type == SqlType::Unknown)) {
                e.type = SqlType::DateTime;
            } else if (b.type == SqlType::DateTime) {
                fail(QStringLiteral("数值不能减去日期"), e.pos);
            } else {
                e.type = numericResult();
            }
        } else {
            if (a.type == SqlType::DateTime || b.type == SqlType::DateTime)
                fail(QStringLiteral("日期不能参与运算 %1").arg(op), e.pos);
            e.type = numericResult();
        }
    }

    // The function is looked up by e.text, while messages use e.name as written. COUNT(*) counts
    // as one argument. Because the depth rises only while the arguments are bound, `MAX(SUM(x))`
    // fails as nested, but an aggregate inside a sub-select argument does not, since subquery
    // resets the depth.
    void function(Expr& e) {
        auto it = functions().constFind(e.text);
        if (it == functions().constEnd()) fail(QStringLiteral("未知的函数 %1").arg(e.name), e.pos);
        const FunctionInfo& info = *it;
        int argc = int(e.args.size()) + (e.countStar ? 1 : 0);
        if (e.countStar && e.text != u"COUNT") fail(QStringLiteral("只有 Count 可以写 (*)"), e.pos);
        if (argc < info.minArgs || argc > info.maxArgs)
            fail(QStringLiteral("函数 %1 的参数个数不对").arg(e.name), e.pos);
        if (e.distinct && !info.aggregate) fail(QStringLiteral("DISTINCT 只能用在聚合函数中"), e.pos);
        e.aggregate = info.aggregate;
        if (info.aggregate) {
            if (!m_aggregateAllowed) fail(QStringLiteral("此处不能使用聚合函数 %1").arg(e.name), e.pos);
            if (m_aggregateDepth > 0) fail(QStringLiteral("聚合函数不能嵌套"), e.pos);
            ++m_aggregateDepth;
        }
        for (auto& a : e.args)
            expr(*a);
        if (info.aggregate) --m_aggregateDepth;
        // COUNT(*) has no arguments, so first is Unknown there.
        SqlType first = e.args.empty() ? SqlType::Unknown : e.args[0]->type;
        const QString& f = e.text;
        if (f == u"COUNT") {
            e.type = SqlType::Integer;
        } else if (f == u"MAX" || f == u"MIN" || f == u"ISNULL") {
            e.type = first;
            if (f == u"ISNULL") unifyForComparison(*e.args[0], *e.args[1]);
        } else if (f == u"SUM" || f == u"AVG" || f == u"ABS" || f == u"ROUND") {
            if (!isNumeric(first) && first != SqlType::Null && first != SqlType::Unknown)
                fail(QStringLiteral("函数 %1 只能用于数值").arg(e.name), e.pos);
            e.type = first == SqlType::Null ? SqlType::Integer : first;
        } else if (f == u"YEAR" || f == u"MONTH" || f == u"DAY") {
            coerceToDate(*e.args[0], false);
            e.type = SqlType::Integer;
        } else if (f == u"GETDATE") {
            e.type = SqlType::DateTime;
        } else if (f == u"LEN") {
            e.type = SqlType::Integer;
        } else {
            e.type = SqlType::Text;
        }
    }

    // Saves the aggregate flags and m_inSelect around the nested select and restores them, so
    // after an EXISTS in an UPDATE WHERE the secret-column rule is the update's again.
    // m_aggregateAllowed is not reset here because select() sets it per clause.
    void subquery(Select& s) {
        bool savedAllowed = m_aggregateAllowed;
        int savedDepth = m_aggregateDepth;
        m_aggregateDepth = 0;
        bool savedInSelect = m_inSelect;
        select(s, false);
        m_inSelect = savedInSelect;
        m_aggregateAllowed = savedAllowed;
        m_aggregateDepth = savedDepth;
    }

    // Looks only through args and not into sub-selects, so an aggregate inside a sub-select does
    // not make the outer select grouped.
    static bool containsAggregate(const Expr& e) {
        if (e.kind == ExprKind::Function && e.aggregate) return true;
        for (const auto& a : e.args) {
            if (containsAggregate(*a)) return true;
        }
        return false;
    }

    // Like containsAggregate, this does not look into sub-selects.
    static bool containsOuterJoin(const Expr& e) {
        if (e.kind == ExprKind::Binary && isOuterJoinOp(e.text)) return true;
        for (const auto& a : e.args) {
            if (containsOuterJoin(*a)) return true;
        }
        return false;
    }

    // The one table of this select that a side of an outer join reads.
    static int singleTable(const Expr& e, int& found) {
        if (e.kind == ExprKind::Column) {
            if (e.scopeDepth != 0) return -2;
            if (found == -1)
                found = e.tableIndex;
            else if (found != e.tableIndex)
                return -2;
        }
        if (e.kind == ExprKind::Subquery || e.kind == ExprKind::InSelect || e.kind == ExprKind::Exists)
            return -2;
        for (const auto& a : e.args) {
            if (singleTable(*a, found) == -2) return -2;
        }
        return found;
    }

    // Runs after WHERE is bound, since singleTable reads tableIndex. The top-level AND chain is
    // split; each `*=`/`=*` conjunct becomes an `=` condition on an OuterJoin, and the other
    // conjuncts are rebuilt as the WHERE in their original order.
    void extractOuterJoins(Select& s) {
        if (!s.where) return;
        std::vector<ExprPtr> conjuncts;
        std::function<void(ExprPtr)> split = [&](ExprPtr e) {
            if (e->kind == ExprKind::Binary && e->text == u"AND") {
                split(std::move(e->args[0]));
                split(std::move(e->args[1]));
            } else {
                conjuncts.push_back(std::move(e));
            }
        };
        // Checked before splitting, because split moves s.where out; a WHERE without outer joins
        // stays untouched.
        if (!containsOuterJoin(*s.where)) return;
        split(std::move(s.where));
        std::vector<ExprPtr> rest;
        for (auto& c : conjuncts) {
            // An outer-join operator under OR, NOT or inside a function is refused; other
            // conjuncts stay in the WHERE.
            if (!(c->kind == ExprKind::Binary && isOuterJoinOp(c->text))) {
                if (containsOuterJoin(*c))
                    fail(QStringLiteral("外连接运算符 *= 或 =* 只能用在以 AND 连接的条件中"), c->pos);
                rest.push_back(std::move(c));
                continue;
            }
            for (const auto& t : s.from) {
                if (t.join != JoinKind::Comma)
                    fail(QStringLiteral("外连接运算符 *= 或 =* 不能与 JOIN 写法混用"), c->pos);
            }
            int left = -1, right = -1;
            left = singleTable(*c->args[0], left);
            right = singleTable(*c->args[1], right);
            if (left < 0 || right < 0 || left == right)
                fail(QStringLiteral("外连接 %1 的两边必须各自取自本查询的一个表").arg(c->text), c->pos);
            // `a.x *= b.y` keeps a and joins b; `a.x =* b.y` keeps b and joins a.
            bool keepLeft = c->text == u"*=";
            int kept = keepLeft ? left : right;
            int joined = keepLeft ? right : left;
            // Once rewritten to a plain `=`, the kept side is recorded only in the OuterJoin.
            c->text = QStringLiteral("=");
            OuterJoin* target = nullptr;
            // Conditions between the same pair of tables collect into one OuterJoin; a table
            // joined to two different kept tables is refused.
            for (auto& oj : s.outerJoins) {
                if (oj.joinedTable == joined) {
                    if (oj.keptTable != kept)
                        fail(QStringLiteral("表 %1 不能同时外连接到两个表")
                                 .arg(s.from[size_t(joined)].exposedName),
                             c->pos);
                    target = &oj;
                }
            }
            if (!target) {
                // target points into the vector only until the next push_back, and it is looked up
                // anew for each conjunct.
                s.outerJoins.push_back({kept, joined, {}});
                target = &s.outerJoins.back();
            }
            target->conditions.push_back(std::move(c));
        }
        // No table may (indirectly) extend itself.
        for (const auto& oj : s.outerJoins) {
            int at = oj.keptTable;
            for (size_t steps = 0; steps <= s.outerJoins.size(); ++steps) {
                auto parent = std::find_if(s.outerJoins.begin(), s.outerJoins.end(),
                                           [&](const OuterJoin& o) { return o.joinedTable == at; });
                if (parent == s.outerJoins.end()) break;
                at = parent->keptTable;
                if (at == oj.joinedTable || steps == s.outerJoins.size())
                    fail(QStringLiteral("外连接形成了循环"), s.pos);
            }
        }
        // c1, c2, c3 rebuild as `((c1 AND c2) AND c3)`. When every conjunct was an outer join,
        // WHERE becomes null. The new AND nodes get their type here because they are not bound
        // again.
        ExprPtr where;
        for (auto& c : rest) {
            if (!where) {
                where = std::move(c);
            } else {
                auto e = std::make_unique<Expr>(ExprKind::Binary, c->pos);
                e->text = QStringLiteral("AND");
                e->type = SqlType::Boolean;
                e->args.push_back(std::move(where));
                e->args.push_back(std::move(c));
                where = std::move(e);
            }
        }
        s.where = std::move(where);
    }

    // A whole GROUP BY match is accepted first. Aggregate calls are accepted without looking
    // inside them, and so are correlated columns and sub-selects. With GROUP BY a, `a + 1` passes
    // by recursion to a, while `b` fails. Literals pass.
    void checkGrouped(const Expr& e, const std::vector<ExprPtr>& groupBy, const char* where) {
        for (const auto& g : groupBy) {
            if (sameExpr(e, *g)) return;
        }
        if (e.kind == ExprKind::Function && e.aggregate) return;
        if (e.kind == ExprKind::Column && e.scopeDepth == 0)
            fail(QStringLiteral("%1中的字段 %2 既不在 GROUP BY 中，也不在聚合函数中")
                     .arg(QLatin1String(where), e.name),
                 e.pos);
        if (e.kind == ExprKind::Subquery || e.kind == ExprKind::InSelect || e.kind == ExprKind::Exists)
            return;
        for (const auto& a : e.args)
            checkGrouped(*a, groupBy, where);
    }

    // Clause order matters: the scope is pushed, then ON, the star expansion, the output items,
    // WHERE with outer joins, GROUP BY, HAVING, ORDER BY, the grouping check, result columns,
    // limits and guards; finally the scope is popped. top is true only for the statement's own
    // select.
    void select(Select& s, bool top) {
        m_inSelect = true;
        bindTables(s.from);
        m_scopes.push_back({&s.from, &s});
        // Explicit joins: ON sees the tables up to its own.
        for (auto& t : s.from) {
            if (t.on) {
                m_aggregateAllowed = false;
                predicate(*t.on, "ON");
            }
        }
        // Expand stars.
        std::vector<SelectItem> items;
        for (auto& item : s.items) {
            if (item.expr->kind != ExprKind::Star) {
                items.push_back(std::move(item));
                continue;
            }
            bool any = false;
            for (size_t i = 0; i < s.from.size(); ++i) {
                const TableRef& t = s.from[i];
                if (!item.expr->qualifier.isEmpty() &&
                    t.exposedName.compare(item.expr->qualifier, Qt::CaseInsensitive) != 0)
                    continue;
                any = true;
                for (const auto& col : t.table->columns) {
                    if (col.secret) continue;
                    SelectItem expanded;
                    expanded.pos = item.pos;
                    expanded.expr = std::make_unique<Expr>(ExprKind::Column, item.pos);
                    expanded.expr->qualifier = t.exposedName;
                    expanded.expr->name = col.name;
                    items.push_back(std::move(expanded));
                }
            }
            // An unqualified star with an empty FROM, or a qualifier that matches no table, is an
            // error.
            if (!any)
                fail(item.expr->qualifier.isEmpty()
                         ? QStringLiteral("没有 FROM 的查询不能使用 *")
                         : QStringLiteral("未知的表名或别名 %1").arg(item.expr->qualifier),
                     item.pos);
        }
        s.items = std::move(items);
        m_aggregateAllowed = true;
        for (auto& item : s.items)
            expr(*item.expr);
        m_aggregateAllowed = false;
        if (s.where) {
            predicate(*s.where, "WHERE");
            // Extraction needs the bound table indexes, so it comes after the WHERE is bound.
            extractOuterJoins(s);
        }
        for (auto& g : s.groupBy)
            expr(*g);
        m_aggregateAllowed = true;
        if (s.having) predicate(*s.having, "HAVING");
        // ORDER BY: an output alias or position first, then columns.
        for (auto& o : s.orderBy) {
            Expr& e = *o.expr;
            if (e.kind == ExprKind::Column && e.qualifier.isEmpty()) {
                for (size_t i = 0; i < s.items.size(); ++i) {
                    if (s.items[i].hasAlias && s.items[i].alias.compare(e.name, Qt::CaseInsensitive) == 0) {
                        o.outputColumn = int(i);
                        break;
                    }
                }
            } else if (e.kind == ExprKind::Literal && e.literal == LiteralKind::Integer) {
                if (e.intValue < 1 || e.intValue > qint64(s.items.size()))
                    fail(QStringLiteral("ORDER BY 的列号 %1 超出范围").arg(e.intValue), e.pos);
                o.outputColumn = int(e.intValue - 1);
            }
            if (o.outputColumn >= 0) continue;
            expr(e);
            for (size_t i = 0; i < s.items.size(); ++i) {
                if (sameExpr(e, *s.items[i].expr)) {
                    o.outputColumn = int(i);
                    break;
                }
            }
            if (s.distinct && o.outputColumn < 0)
                fail(QStringLiteral("使用 DISTINCT 时，ORDER BY 的项必须出现在输出列表中"), e.pos);
        }
        m_aggregateAllowed = false;
        // The select is grouped when it has GROUP BY, HAVING or an aggregate in its output. ORDER
        // BY items that matched an output column are skipped because the items themselves are
        // checked.
        bool grouped = !s.groupBy.empty() || s.having;
        for (const auto& item : s.items)
            grouped = grouped || containsAggregate(*item.expr);
        if (grouped) {
            for (const auto& item : s.items)
                checkGrouped(*item.expr, s.groupBy, "输出列表");
            for (const auto& o : s.orderBy) {
                if (o.outputColumn < 0) checkGrouped(*o.expr, s.groupBy, "ORDER BY ");
            }
        }
        // Only the statement's own select reports result columns. The name is the alias or a bare
        // column's name and stays empty for other expressions.
        if (top) {
            for (const auto& item : s.items) {
                ResultColumn rc;
                rc.type = item.expr->type;
                if (item.hasAlias)
                    rc.name = item.alias;
                else if (item.expr->kind == ExprKind::Column)
                    rc.name = item.expr->name;
                m_out.columns.push_back(rc);
            }
        }
        // Every column reference of this select and its sub-selects is bound now.
        for (auto& t : s.from)
            limitRead(t);
        // Under a limit, WHERE, ON and outer-join conditions are guarded while this select's scope
        // is still on the stack, which guardColumns needs.
        if (limited()) {
            guardConjuncts(s.where);
            for (auto& t : s.from)
                guardConjuncts(t.on);
            for (auto& j : s.outerJoins) {
                for (auto& c : j.conditions)
                    guardConjuncts(c);
            }
        }
        // The scope points into s.from and is valid only while this select is bound.
        m_scopes.pop_back();
    }

    // A session's new password goes to the database as a parameter that the
    // server binds to its hash (Translation::secrets); the text is never stored.
    void secretWritten(Assignment& a) {
        const Expr& v = *a.value;
        if (v.kind != ExprKind::Literal || v.literal != LiteralKind::Text)
            fail(QStringLiteral("字段 %1 只能写入文字").arg(a.def->name), v.pos);
        auto p = std::make_unique<Expr>(ExprKind::Parameter, v.pos);
        p->name = QString::fromLatin1(Translation::kSecretParameter);
        p->type = SqlType::Text;
        p->parameterIndex = int(m_out.parameters.size());
        m_out.parameters << p->name;
        m_out.secrets << v.text;
        a.value = std::move(p);
    }

    // ---- The session's limit: only its own rows (see orglimit.h) ----

    bool limited() const { return m_options.limit.active(); }

    // The condition parsed as the WHERE of a statement on the table.
    std::unique_ptr<Statement> parseLimited(const QString& head, const TableDef& table,
                                            const QString& condition) {
        SqlError error;
        auto stmt = Parser::parse(head + table.name + QStringLiteral(" where ") + condition, error);
        if (!stmt) fail(error.message, 0);
        return stmt;
    }

    // The table is read through "Select * from T where <limit>" under its own name,
    // so joins, outer joins and aggregates keep their meaning for the own rows.
    void limitRead(TableRef& ref) {
        if (!limited()) return;
        if (QString refusal = OrgLimit::readRefusal(*ref.table); !refusal.isEmpty()) fail(refusal, ref.pos);
        const QString condition = OrgLimit::readCondition(*ref.table, m_options.limit);
        if (condition.isEmpty()) return;
        auto stmt = parseLimited(QStringLiteral("Select * from "), *ref.table, condition);
        TranslateOptions unlimited;
        Translation scratch;
        Binder binder(m_schema, unlimited, scratch);
        binder.select(*stmt->select, false);
        ref.filtered = std::move(stmt->select);
    }

    // ---- Guards: no expression of a session sees another organization's row ----
    // The limit is a filter on each table, and a planner may test the
    // statement's own conditions on a row before it (PostgreSQL orders a
    // scan's conditions by cost). A condition that can fail would then tell
    // by its error about a row of another organization. So a condition that
    // can fail reads every column of a limited table as
    // CASE WHEN <the row is the login's> THEN column END: on any other row
    // it sees NULL, in whatever order the engine tests. Comparisons of plain
    // columns, parameters and literals cannot fail; they stay as written, so
    // indexes still serve them.

    static bool plainOperand(const Expr& e) {
        if (e.kind == ExprKind::Literal) return true; // converted at translation
        return (e.kind == ExprKind::Column || e.kind == ExprKind::Parameter) &&
               e.coerce == DateCoercion::None && !e.numberFromText;
    }
    // AND, OR and NOT recurse. Comparisons, IS NULL, IN lists, BETWEEN and LIKE cannot fail only
    // when all their operands are plain; everything else counts as possibly failing. `a.x = 5`
    // stays as written, while `a.t = 5` on a text column carries numberFromText and gets guarded.
    static bool cannotFail(const Expr& e) {
        const auto allPlain = [&] {
            return std::all_of(e.args.begin(), e.args.end(),
                               [](const ExprPtr& a) { return plainOperand(*a); });
        };
        switch (e.kind) {
        case ExprKind::Binary:
            if (e.text == u"AND" || e.text == u"OR") return cannotFail(*e.args[0]) && cannotFail(*e.args[1]);
            return (isComparison(e.text) || isOuterJoinOp(e.text)) && allPlain();
        case ExprKind::Unary:
            return e.text == u"NOT" && cannotFail(*e.args[0]);
        case ExprKind::IsNull:
        case ExprKind::InList:
        case ExprKind::Between:
        case ExprKind::Like:
            return allPlain();
        default:
            return false;
        }
    }

    // Each conjunct that can fail gets its columns guarded.
    void guardConjuncts(ExprPtr& e) {
        if (!e || cannotFail(*e)) return;
        if (e->kind == ExprKind::Binary && e->text == u"AND") {
            guardConjuncts(e->args[0]);
            guardConjuncts(e->args[1]);
            return;
        }
        guardColumns(e, 0);
    }

    // Columns of the current select's tables and those around it, also inside
    // sub-selects (nesting levels down); a sub-select's own tables are guarded
    // by its own conditions.
    void guardColumns(ExprPtr& e, int nesting) {
        if (e->guard) return;
        if (e->kind == ExprKind::Column && e->scopeDepth >= nesting) {
            const Scope& scope = m_scopes[m_scopes.size() - 1 - size_t(e->scopeDepth - nesting)];
            const TableDef* table = (*scope.tables)[size_t(e->tableIndex)].table;
            const QString condition = OrgLimit::writeCondition(*table, m_options.limit);
            if (!condition.isEmpty()) e = guarded(std::move(e), *table, condition);
            return;
        }
        for (auto& a : e->args)
            guardColumns(a, nesting);
        if (e->subquery) guardSelect(*e->subquery, nesting + 1);
    }
    // Visits every clause of a sub-select with the same nesting level.
    void guardSelect(Select& s, int nesting) {
        const auto guardAll = [&](ExprPtr& x) {
            if (x) guardColumns(x, nesting);
        };
        for (auto& i : s.items)
            guardAll(i.expr);
        for (auto& t : s.from)
            guardAll(t.on);
        for (auto& j : s.outerJoins) {
            for (auto& c : j.conditions)
                guardAll(c);
        }
        guardAll(s.where);
        for (auto& g : s.groupBy)
            guardAll(g);
        guardAll(s.having);
        for (auto& o : s.orderBy)
            guardAll(o.expr);
    }

    // CASE WHEN <condition on the column's own row> THEN column END.
    ExprPtr guarded(ExprPtr column, const TableDef& table, const QString& condition) {
        auto stmt = parseLimited(QStringLiteral("Delete from "), table, condition);
        Translation scratch;
        Binder binder(m_schema, TranslateOptions(), scratch);
        binder.statement(*stmt);
        ExprPtr when = std::move(stmt->where);
        retarget(*when, *column);
        auto e = std::make_unique<Expr>(ExprKind::Case, column->pos);
        e->guard = true;
        e->type = column->type;
        // The operand's conversions apply to the guarded value.
        std::swap(e->coerce, column->coerce);
        std::swap(e->numberFromText, column->numberFromText);
        std::swap(e->dateValue, column->dateValue);
        e->height = std::max(when->height, column->height) + 1;
        e->args.push_back(std::move(when));
        e->args.push_back(std::move(column));
        return e;
    }
    // The condition's columns name the same row as the guarded column.
    static void retarget(Expr& e, const Expr& column) {
        if (e.kind == ExprKind::Column) {
            e.tableIndex = column.tableIndex;
            e.scopeDepth = column.scopeDepth;
        }
        for (auto& a : e.args)
            retarget(*a, column);
    }

    // Updates and deletes touch only the own rows; shared tables are not written.
    void limitWrite(Statement& stmt, const TableDef& table, int pos) {
        if (!limited()) return;
        if (QString refusal = OrgLimit::writeRefusal(table); !refusal.isEmpty()) fail(refusal, pos);
        if (stmt.kind != StatementKind::Update) {
            if (QString refusal = OrgLimit::rowsRefusal(table); !refusal.isEmpty()) fail(refusal, pos);
        }
        for (const Assignment& a : stmt.assignments) {
            if (QString refusal = OrgLimit::columnRefusal(table, a.column); !refusal.isEmpty())
                fail(refusal, a.pos);
        }
        if (stmt.kind == StatementKind::Insert) return;
        ExprPtr condition = std::move(parseLimited(QStringLiteral("Delete from "), table,
                                                   OrgLimit::writeCondition(table, m_options.limit))
                                          ->where);
        predicate(*condition, "WHERE");
        if (!stmt.where) {
            stmt.where = std::move(condition);
            return;
        }
        auto both = std::make_unique<Expr>(ExprKind::Binary, stmt.where->pos);
        both->text = QStringLiteral("AND");
        both->type = SqlType::Boolean;
        both->args.push_back(std::move(condition));
        both->args.push_back(std::move(stmt.where));
        stmt.where = std::move(both);
    }

    // A written value that decides whose row it is must be the session's own:
    // a literal that is, or a parameter (the apply engine checks its value).
    void checkWritten(const TableDef& table, const ColumnDef& column, const Expr& value) {
        if (!limited() || !OrgLimit::guards(table, column.name)) return;
        if (value.kind == ExprKind::Parameter) return;
        if (value.kind != ExprKind::Literal) fail(OrgLimit::refusal(column.name), value.pos);
        QVariant v;
        switch (value.literal) {
        case LiteralKind::Null:
            return;
        case LiteralKind::Integer:
            v = value.intValue;
            break;
        case LiteralKind::Float:
            v = value.floatValue;
            break;
        case LiteralKind::Text:
            v = value.text;
            break;
        }
        if (QString refusal = OrgLimit::valueRefusal(table, column.name, v, m_options.limit);
            !refusal.isEmpty())
            fail(refusal, value.pos);
    }

    // Insert ... Select may also copy the column from a table that the select
    // reads limited and that guards the same column (DZZ_ID from a journal).
    void checkCopied(const TableDef& table, const ColumnDef& column, const Select& source,
                     const Expr& value) {
        if (!limited() || !OrgLimit::guards(table, column.name)) return;
        if (value.kind == ExprKind::Column && value.scopeDepth == 0 &&
            value.column->name.compare(column.name, Qt::CaseInsensitive) == 0) {
            const TableRef& from = source.from[size_t(value.tableIndex)];
            if (from.filtered && OrgLimit::guards(*from.table, column.name)) return;
        }
        checkWritten(table, column, value);
    }

    // Holds the UPDATE/DELETE target while its scope is on the stack; stmt.table is moved in and
    // back out.
    std::vector<TableRef> m_single;

    // The scope has no select, so m_inSelect keeps its current value for secret-column checks.
    void singleTableScope(Statement& stmt) {
        m_single.clear();
        m_single.push_back(std::move(stmt.table));
        bindTables(m_single);
        m_out.targetTable = m_single[0].table->name;
        m_scopes.push_back({&m_single, nullptr});
    }
    void endSingleTableScope(Statement& stmt) {
        m_scopes.pop_back();
        stmt.table = std::move(m_single[0]);
    }

    // An empty column list expands to all non-serial columns in table order. Listed columns must
    // exist, must not be serial unless writeSerials is set, and must not repeat
    // case-insensitively; required non-serial columns must be listed. Limit checks run before the
    // values are bound.
    void insert(Statement& stmt) {
        const TableDef* t = lookupTable(stmt.table);
        m_out.targetTable = t->name;
        if (stmt.assignments.empty()) {
            for (const auto& col : t->columns) {
                if (col.type == ColumnType::Serial) continue;
                Assignment a;
                a.column = col.name;
                a.pos = stmt.table.pos;
                stmt.assignments.push_back(std::move(a));
            }
        }
        for (auto& a : stmt.assignments) {
            a.def = t->column(a.column);
            if (!a.def) fail(QStringLiteral("表 %1 中没有字段 %2").arg(t->name, a.column), a.pos);
            if (a.def->type == ColumnType::Serial && !m_options.writeSerials)
                fail(QStringLiteral("字段 %1 由服务器分配，不能写入").arg(a.def->name), a.pos);
            // The duplicate is reported at the position of the other assignment.
            for (const auto& b : stmt.assignments) {
                if (&b != &a && b.column.compare(a.column, Qt::CaseInsensitive) == 0)
                    fail(QStringLiteral("字段 %1 写了两次").arg(a.column), b.pos);
            }
        }
        for (const auto& col : t->columns) {
            if (!col.required || col.type == ColumnType::Serial) continue;
            bool listed = std::any_of(stmt.assignments.begin(), stmt.assignments.end(),
                                      [&](const Assignment& a) { return a.def == &col; });
            if (!listed) fail(QStringLiteral("字段 %1.%2 不能为空").arg(t->name, col.name), stmt.table.pos);
        }
        limitWrite(stmt, *t, stmt.table.pos);
        // The copied select is bound with m_inSelect set, so it cannot read secret columns. Its
        // item count must equal the column count, and date columns coerce their items as day
        // numbers. This path skips assignTo, so required and width checks do not apply.
        if (stmt.select) {
            m_inSelect = true;
            subquery(*stmt.select);
            if (stmt.select->items.size() != stmt.assignments.size())
                fail(QStringLiteral("子查询的列数与 Insert 的字段数不同"), stmt.select->pos);
            for (size_t i = 0; i < stmt.assignments.size(); ++i) {
                checkCopied(*t, *stmt.assignments[i].def, *stmt.select, *stmt.select->items[i].expr);
                if (stmt.assignments[i].def->type == ColumnType::DateTime)
                    coerceToDate(*stmt.select->items[i].expr, true);
            }
            return;
        }
        // VALUES are bound in an empty scope, so any column reference there fails as unknown; each
        // row must have one value per column.
        std::vector<TableRef> none;
        m_scopes.push_back({&none, nullptr});
        for (auto& row : stmt.rows) {
            if (row.size() != stmt.assignments.size())
                fail(QStringLiteral("VALUES 的值个数（%1）与字段个数（%2）不同")
                         .arg(row.size())
                         .arg(stmt.assignments.size()),
                     row.empty() ? stmt.table.pos : row[0]->pos);
            for (size_t i = 0; i < row.size(); ++i) {
                expr(*row[i]);
                assignTo(*stmt.assignments[i].def, *t, *row[i]);
                checkWritten(*t, *stmt.assignments[i].def, *row[i]);
            }
        }
        m_scopes.pop_back();
    }

    // SET values are bound in the target's scope, so `SET a = b + 1` reads the row. With a limit,
    // a secret column's value becomes a parameter. WHERE is bound, then guarded, then ANDed with
    // the limit before the table is moved back.
    void update(Statement& stmt) {
        singleTableScope(stmt);
        const TableDef* t = m_single[0].table;
        for (auto& a : stmt.assignments) {
            a.def = t->column(a.column);
            if (!a.def) fail(QStringLiteral("表 %1 中没有字段 %2").arg(t->name, a.column), a.pos);
            expr(*a.value);
            assignTo(*a.def, *t, *a.value);
            checkWritten(*t, *a.def, *a.value);
            if (a.def->secret && limited()) secretWritten(a);
        }
        if (stmt.where) predicate(*stmt.where, "WHERE");
        if (limited()) guardConjuncts(stmt.where);
        limitWrite(stmt, *t, m_single[0].pos);
        endSingleTableScope(stmt);
    }

    // Same order as update without assignments: bind WHERE, guard it, add the limit, restore the
    // table.
    void remove(Statement& stmt) {
        singleTableScope(stmt);
        if (stmt.where) predicate(*stmt.where, "WHERE");
        if (limited()) guardConjuncts(stmt.where);
        limitWrite(stmt, *m_single[0].table, m_single[0].pos);
        endSingleTableScope(stmt);
    }
};

} // namespace

// Each call uses a fresh Binder. On failure, out keeps whatever was written before the error,
// error receives the message and position, and the result is false.
bool Resolver::resolve(Statement& stmt, Translation& out, SqlError& error) {
    try {
        Binder binder(m_schema, m_options, out);
        binder.statement(stmt);
        return true;
    } catch (const ResolveFailure& f) {
        error = f.error;
        return false;
    }
}

} // namespace corvexa::sql
