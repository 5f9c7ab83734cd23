/*
 * Turns the token list from Tokenizer into a Statement tree by recursive descent: statement picks
 * the statement kind from its first keyword, and the select, insert, update and remove routines
 * read their clauses in a fixed order through the expression chain orExpr → andExpr → notExpr →
 * predicate → additive → multiplicative → unary → primary. ParserImpl keeps a cursor into the
 * tokens and a recursion depth, and every error is thrown as a ParseFailure. Parser::parse turns
 * that failure into an SqlError and a null result. Two limits bound the work: DepthGuard caps
 * nested calls, and sealed/sealSelect cap the height of the finished tree.
 */
#include "parser.h"

namespace corvexa::sql {
namespace {

// The exception that carries a parse error from any depth of the descent back to Parser::parse,
// which is the only place that catches it.
struct ParseFailure {
    SqlError error;
};

// One ParserImpl parses one statement: it owns its tokens, and its cursor only moves forward,
// except for one saved position that predicate restores.
class ParserImpl {
public:
    explicit ParserImpl(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    // Only the four statement kinds are accepted. An empty token stream gets its own message
    // rather than the generic one.
    std::unique_ptr<Statement> statement() {
        auto stmt = std::make_unique<Statement>();
        const Token& t = peek();
        if (isKeyword(t, "SELECT")) {
            stmt->kind = StatementKind::Select;
            stmt->select = select();
        } else if (isKeyword(t, "INSERT")) {
            insert(*stmt);
        } else if (isKeyword(t, "UPDATE")) {
            update(*stmt);
        } else if (isKeyword(t, "DELETE")) {
            remove(*stmt);
        } else if (t.kind == TokenKind::End) {
            fail(QStringLiteral("语句是空的"), t);
        } else {
            fail(QStringLiteral("语句应以 Select、Insert、Update 或 Delete 开始，而不是 %1").arg(describe(t)),
                 t);
        }
        // Any number of trailing semicolons is allowed, so "SELECT 1;;" parses, but anything else
        // left over is an error.
        while (peek().kind == TokenKind::Semicolon)
            advance();
        if (peek().kind != TokenKind::End)
            fail(QStringLiteral("语句在 %1 处多出了内容").arg(describe(peek())), peek());
        return stmt;
    }

private:
    std::vector<Token> m_tokens;
    size_t m_index = 0;
    int m_depth = 0;

    // Counts nested parsing calls, not tree height. The destructor lowers the count again as the
    // call returns, including when an exception unwinds through it.
    struct DepthGuard {
        ParserImpl& p;
        explicit DepthGuard(ParserImpl& parser) : p(parser) {
            if (++p.m_depth > Parser::kMaxDepth) p.fail(QStringLiteral("语句嵌套层次太深"), p.peek());
        }
        ~DepthGuard() { --p.m_depth; }
    };

    // Reads are clamped to the last token, and advance never moves past it, so looking ahead near
    // the end keeps returning that same token instead of reading out of range.
    const Token& peek(size_t ahead = 0) const {
        size_t i = std::min(m_index + ahead, m_tokens.size() - 1);
        return m_tokens[i];
    }
    // Returns the token it moves past. References stay valid because m_tokens is never modified
    // after construction.
    const Token& advance() {
        const Token& t = m_tokens[m_index];
        if (m_index + 1 < m_tokens.size()) ++m_index;
        return t;
    }
    static bool isKeyword(const Token& t, const char* word) {
        return t.kind == TokenKind::Keyword && t.text == QLatin1String(word);
    }
    static bool isOperator(const Token& t, const char* op) {
        return t.kind == TokenKind::Operator && t.text == QLatin1String(op);
    }
    bool acceptKeyword(const char* word) {
        if (isKeyword(peek(), word)) {
            advance();
            return true;
        }
        return false;
    }
    void expectKeyword(const char* word) {
        if (!acceptKeyword(word))
            fail(QStringLiteral("此处应为 %1，而不是 %2").arg(QLatin1String(word), describe(peek())), peek());
    }
    void expect(TokenKind kind, const QString& what) {
        if (peek().kind != kind)
            fail(QStringLiteral("此处应为 %1，而不是 %2").arg(what, describe(peek())), peek());
        advance();
    }
    // Used in error messages: text is cut to 40 characters, a token with no text shows as "?", and
    // a parameter is shown with its ':' prefix.
    static QString describe(const Token& t) {
        switch (t.kind) {
        case TokenKind::End:
            return QStringLiteral("语句结尾");
        case TokenKind::String:
            return QStringLiteral("'%1'").arg(t.text.left(40));
        case TokenKind::Parameter:
            return u':' + t.text;
        default:
            return QStringLiteral("'%1'").arg(t.text.isEmpty() ? QStringLiteral("?") : t.text.left(40));
        }
    }
    // Every failure carries the position of the token where parsing stopped.
    [[noreturn]] void fail(const QString& message, const Token& at) const {
        throw ParseFailure{{message, at.pos}};
    }

    // Notes a finished node's height; a tree higher than the limit is
    // refused before it can grow further.
    ExprPtr sealed(ExprPtr e) {
        // A node's height is one more than its tallest argument, or its subquery if that is
        // taller. The loops in orExpr, andExpr, additive and multiplicative build chains such as a
        // OR b OR c left-deep without recursing, so DepthGuard never sees them; the height check
        // is what refuses a very long chain.
        int below = e->subquery ? e->subquery->height : 0;
        for (const ExprPtr& a : e->args)
            below = std::max(below, a->height);
        e->height = below + 1;
        if (e->height > Parser::kMaxHeight) tooHigh(e->pos);
        return e;
    }
    [[noreturn]] void tooHigh(int pos) const {
        throw ParseFailure{{QStringLiteral("语句中连续的运算或条件太多，嵌套层次太深"), pos}};
    }
    static int heightOf(const ExprPtr& e) { return e ? e->height : 0; }
    // A select's height is taken from every clause, and an expression that holds this select as
    // its subquery then adds one more in sealed, so nesting adds up across subqueries.
    void sealSelect(Select& s) {
        int below = std::max(heightOf(s.where), heightOf(s.having));
        for (const SelectItem& i : s.items)
            below = std::max(below, heightOf(i.expr));
        for (const TableRef& t : s.from)
            below = std::max(below, heightOf(t.on));
        for (const ExprPtr& g : s.groupBy)
            below = std::max(below, heightOf(g));
        for (const OrderItem& o : s.orderBy)
            below = std::max(below, heightOf(o.expr));
        s.height = below + 1;
        if (s.height > Parser::kMaxHeight) tooHigh(s.pos);
    }

    // A name: an identifier, or a keyword-free word.
    QString name(const QString& what) {
        // Only Identifier tokens are accepted, so a keyword can never be taken as a table, alias
        // or column name.
        const Token& t = peek();
        if (t.kind != TokenKind::Identifier)
            fail(QStringLiteral("此处应为%1，而不是 %2").arg(what, describe(t)), t);
        advance();
        return t.text;
    }

    // Clauses are read in a fixed order (DISTINCT/ALL, TOP, items, FROM, WHERE, GROUP BY, HAVING,
    // ORDER BY); a clause written out of this order is left over and is reported by the caller.
    std::unique_ptr<Select> select() {
        DepthGuard guard(*this);
        auto s = std::make_unique<Select>();
        s->pos = peek().pos;
        expectKeyword("SELECT");
        if (acceptKeyword("DISTINCT"))
            s->distinct = true;
        else
            acceptKeyword("ALL");
        // TOP takes either a bare integer or one in parentheses, as in TOP 10 or TOP (10).
        if (acceptKeyword("TOP")) {
            const Token& t = peek();
            bool paren = t.kind == TokenKind::LParen;
            if (paren) advance();
            if (peek().kind != TokenKind::Integer) fail(QStringLiteral("TOP 后应为整数"), peek());
            bool ok = false;
            // An Integer token too large for qint64 is refused here, with the error placed at the
            // token that follows TOP.
            s->top = advance().text.toLongLong(&ok);
            if (!ok) fail(QStringLiteral("TOP 的数值太大"), t);
            if (paren) expect(TokenKind::RParen, QStringLiteral("')'"));
        }
        do {
            s->items.push_back(selectItem());
        } while (acceptComma());
        if (acceptKeyword("FROM")) fromList(*s);
        if (acceptKeyword("WHERE")) s->where = expr();
        if (acceptKeyword("GROUP")) {
            expectKeyword("BY");
            do {
                s->groupBy.push_back(expr());
            } while (acceptComma());
        }
        if (acceptKeyword("HAVING")) s->having = expr();
        if (acceptKeyword("ORDER")) {
            expectKeyword("BY");
            do {
                OrderItem item;
                item.expr = expr();
                // Without ASC or DESC an item keeps the default direction of OrderItem.
                if (acceptKeyword("DESC"))
                    item.descending = true;
                else
                    acceptKeyword("ASC");
                s->orderBy.push_back(std::move(item));
            } while (acceptComma());
        }
        // UNION is refused explicitly, so the error names it instead of reporting leftover text.
        if (isKeyword(peek(), "UNION")) fail(QStringLiteral("不支持 UNION"), peek());
        sealSelect(*s);
        return s;
    }

    bool acceptComma() {
        if (peek().kind == TokenKind::Comma) {
            advance();
            return true;
        }
        return false;
    }

    SelectItem selectItem() {
        SelectItem item;
        item.pos = peek().pos;
        // Star forms: * and qualifier.*
        if (isOperator(peek(), "*")) {
            item.expr = std::make_unique<Expr>(ExprKind::Star, peek().pos);
            advance();
            return item;
        }
        if (peek().kind == TokenKind::Identifier && peek(1).kind == TokenKind::Dot &&
            isOperator(peek(2), "*")) {
            item.expr = std::make_unique<Expr>(ExprKind::Star, peek().pos);
            item.expr->qualifier = advance().text;
            advance();
            advance();
            return item;
        }
        item.expr = expr();
        // An alias may be an identifier or a quoted string, with or without AS: "SELECT Name 'N'"
        // and "SELECT Name AS N" both give the alias N.
        if (acceptKeyword("AS")) {
            const Token& t = peek();
            if (t.kind == TokenKind::Identifier || t.kind == TokenKind::String) {
                item.alias = advance().text;
                item.hasAlias = true;
            } else {
                fail(QStringLiteral("AS 后应为列的别名，而不是 %1").arg(describe(t)), t);
            }
        } else if (peek().kind == TokenKind::Identifier || peek().kind == TokenKind::String) {
            item.alias = advance().text;
            item.hasAlias = true;
        }
        return item;
    }

    TableRef tableRef(JoinKind join) {
        TableRef ref;
        ref.join = join;
        ref.pos = peek().pos;
        ref.name = name(QStringLiteral("表名"));
        // In owner.table only the second name is kept.
        if (peek().kind == TokenKind::Dot) {
            // owner.table: the owner is ignored (dbo.T)
            advance();
            ref.name = name(QStringLiteral("表名"));
        }
        // A bare identifier after the table name is taken as its alias; because keywords are not
        // identifiers, "T WHERE" or "T JOIN" leaves the keyword for the caller.
        if (acceptKeyword("AS"))
            ref.alias = name(QStringLiteral("表的别名"));
        else if (peek().kind == TokenKind::Identifier)
            ref.alias = advance().text;
        return ref;
    }

    void fromList(Select& s) {
        // A subquery in FROM is recognised by '(' followed by SELECT and refused before tableRef
        // could report an unclear error.
        if (peek().kind == TokenKind::LParen && isKeyword(peek(1), "SELECT"))
            fail(QStringLiteral("FROM 中不支持子查询"), peek());
        // The first table is always stored as a Comma join; later tables get the kind of the join
        // that introduces them.
        s.from.push_back(tableRef(JoinKind::Comma));
        for (;;) {
            if (acceptComma()) {
                s.from.push_back(tableRef(JoinKind::Comma));
                continue;
            }
            JoinKind kind;
            // JOIN and INNER JOIN give an inner join; LEFT or RIGHT, with an optional OUTER, give
            // outer joins. Every non-comma join must have an ON condition.
            if (acceptKeyword("JOIN")) {
                kind = JoinKind::Inner;
            } else if (isKeyword(peek(), "INNER") && isKeyword(peek(1), "JOIN")) {
                advance();
                advance();
                kind = JoinKind::Inner;
            } else if (isKeyword(peek(), "LEFT") || isKeyword(peek(), "RIGHT")) {
                kind = isKeyword(peek(), "LEFT") ? JoinKind::Left : JoinKind::Right;
                advance();
                acceptKeyword("OUTER");
                expectKeyword("JOIN");
            } else if (isKeyword(peek(), "CROSS") || isKeyword(peek(), "FULL")) {
                fail(QStringLiteral("不支持 %1 JOIN").arg(peek().text), peek());
            } else {
                break;
            }
            TableRef ref = tableRef(kind);
            expectKeyword("ON");
            ref.on = expr();
            s.from.push_back(std::move(ref));
        }
    }

    // INTO is optional. The column list is stored as assignments that have no value; the values
    // stay in rows, one vector per VALUES tuple. Whether a row's value count matches the column
    // list is not checked here.
    void insert(Statement& stmt) {
        stmt.kind = StatementKind::Insert;
        expectKeyword("INSERT");
        acceptKeyword("INTO");
        stmt.table = tableRef(JoinKind::Comma);
        // The alias has already been read by tableRef, so the error points at the token after it.
        if (!stmt.table.alias.isEmpty()) fail(QStringLiteral("Insert 的表不能带别名"), peek());
        if (peek().kind == TokenKind::LParen) {
            advance();
            do {
                Assignment a;
                a.pos = peek().pos;
                a.column = name(QStringLiteral("字段名"));
                stmt.assignments.push_back(std::move(a));
            } while (acceptComma());
            expect(TokenKind::RParen, QStringLiteral("')'"));
        }
        // The source is either one or more VALUES tuples separated by commas or a single SELECT.
        if (acceptKeyword("VALUES")) {
            do {
                expect(TokenKind::LParen, QStringLiteral("'('"));
                std::vector<ExprPtr> row;
                do {
                    row.push_back(expr());
                } while (acceptComma());
                expect(TokenKind::RParen, QStringLiteral("')'"));
                stmt.rows.push_back(std::move(row));
            } while (acceptComma());
        } else if (isKeyword(peek(), "SELECT")) {
            stmt.select = select();
        } else {
            fail(QStringLiteral("此处应为 VALUES 或 Select，而不是 %1").arg(describe(peek())), peek());
        }
    }

    void update(Statement& stmt) {
        stmt.kind = StatementKind::Update;
        expectKeyword("UPDATE");
        stmt.table = tableRef(JoinKind::Comma);
        expectKeyword("SET");
        do {
            Assignment a;
            a.pos = peek().pos;
            a.column = name(QStringLiteral("字段名"));
            // A qualified column such as T.Name keeps only the column name.
            if (peek().kind == TokenKind::Dot) {
                advance();
                a.column = name(QStringLiteral("字段名"));
            }
            if (!isOperator(peek(), "="))
                fail(QStringLiteral("此处应为 '='，而不是 %1").arg(describe(peek())), peek());
            advance();
            a.value = expr();
            stmt.assignments.push_back(std::move(a));
        } while (acceptComma());
        // UPDATE … FROM is refused explicitly. Without WHERE, stmt.where stays null and the
        // statement covers every row.
        if (isKeyword(peek(), "FROM")) fail(QStringLiteral("Update 语句不支持 FROM"), peek());
        if (acceptKeyword("WHERE")) stmt.where = expr();
    }

    void remove(Statement& stmt) {
        stmt.kind = StatementKind::Delete;
        expectKeyword("DELETE");
        // FROM is optional, so both DELETE T and DELETE FROM T are accepted.
        acceptKeyword("FROM");
        stmt.table = tableRef(JoinKind::Comma);
        if (acceptKeyword("WHERE")) stmt.where = expr();
    }

    // Expressions, lowest precedence first.
    ExprPtr expr() {
        // Every full sub-expression (in parentheses, function arguments, CASE parts, IN lists)
        // passes through here, so deep nesting of these is limited by DepthGuard.
        DepthGuard guard(*this);
        return orExpr();
    }

    // Left and right are already sealed or leaf nodes, so sealing here gives the new node its
    // correct height.
    ExprPtr binary(const Token& opToken, const QString& op, ExprPtr left, ExprPtr right) {
        auto e = std::make_unique<Expr>(ExprKind::Binary, opToken.pos);
        e->text = op;
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        return sealed(std::move(e));
    }

    ExprPtr orExpr() {
        ExprPtr left = andExpr();
        while (isKeyword(peek(), "OR")) {
            const Token& t = advance();
            left = binary(t, QStringLiteral("OR"), std::move(left), andExpr());
        }
        return left;
    }

    ExprPtr andExpr() {
        ExprPtr left = notExpr();
        while (isKeyword(peek(), "AND")) {
            const Token& t = advance();
            left = binary(t, QStringLiteral("AND"), std::move(left), notExpr());
        }
        return left;
    }

    // NOT applies to the whole following NOT-level expression and may repeat (NOT NOT x); each NOT
    // takes a depth level.
    ExprPtr notExpr() {
        if (isKeyword(peek(), "NOT")) {
            DepthGuard guard(*this);
            const Token& t = advance();
            auto e = std::make_unique<Expr>(ExprKind::Unary, t.pos);
            e->text = QStringLiteral("NOT");
            e->args.push_back(notExpr());
            return sealed(std::move(e));
        }
        return predicate();
    }

    // Comparisons and the keyword predicates chain from left to right, so a = b = c becomes (a =
    // b) = c.
    ExprPtr predicate() {
        ExprPtr left = additive();
        for (;;) {
            const Token& t = peek();
            if (t.kind == TokenKind::Operator &&
                (t.text == u"=" || t.text == u"<>" || t.text == u"!=" || t.text == u"<" || t.text == u">" ||
                 t.text == u"<=" || t.text == u">=" || t.text == u"*=" || t.text == u"=*" ||
                 t.text == u"!<" || t.text == u"!>")) {
                advance();
                QString op = t.text;
                // The alternative spellings are normalised before building the node: != becomes
                // <>, !< becomes >= and !> becomes <=; *= and =* are kept as written.
                if (op == u"!=")
                    op = QStringLiteral("<>");
                else if (op == u"!<")
                    op = QStringLiteral(">=");
                else if (op == u"!>")
                    op = QStringLiteral("<=");
                left = binary(t, op, std::move(left), additive());
                continue;
            }
            bool negated = false;
            size_t save = m_index;
            // NOT is consumed only when IN, LIKE or BETWEEN directly follows, so in x NOT IN (...)
            // the NOT is part of the predicate rather than a NOT expression.
            if (isKeyword(t, "NOT") &&
                (isKeyword(peek(1), "IN") || isKeyword(peek(1), "LIKE") || isKeyword(peek(1), "BETWEEN"))) {
                advance();
                negated = true;
            }
            const Token& k = peek();
            if (isKeyword(k, "IS")) {
                if (negated) {
                    m_index = save;
                    break;
                }
                advance();
                auto e = std::make_unique<Expr>(ExprKind::IsNull, k.pos);
                e->negated = acceptKeyword("NOT");
                expectKeyword("NULL");
                e->args.push_back(std::move(left));
                left = sealed(std::move(e));
            } else if (isKeyword(k, "LIKE")) {
                advance();
                auto e = std::make_unique<Expr>(ExprKind::Like, k.pos);
                e->negated = negated;
                e->args.push_back(std::move(left));
                // The pattern and the optional ESCAPE character are parsed at additive level, so a
                // following AND or OR is not swallowed into the LIKE.
                e->args.push_back(additive());
                if (acceptKeyword("ESCAPE")) e->args.push_back(additive());
                left = sealed(std::move(e));
            } else if (isKeyword(k, "BETWEEN")) {
                advance();
                auto e = std::make_unique<Expr>(ExprKind::Between, k.pos);
                e->negated = negated;
                e->args.push_back(std::move(left));
                // The bounds are parsed at additive level, so the AND between them is BETWEEN's
                // own: "x BETWEEN 1 AND 5 AND y = 2" gives Between(x, 1, 5) AND y = 2.
                e->args.push_back(additive());
                expectKeyword("AND");
                e->args.push_back(additive());
                left = sealed(std::move(e));
            } else if (isKeyword(k, "IN")) {
                advance();
                expect(TokenKind::LParen, QStringLiteral("'('"));
                // IN ( SELECT … ) becomes InSelect with the select as its subquery; otherwise each
                // list item is a full expression added after the tested value in args.
                if (isKeyword(peek(), "SELECT")) {
                    auto e = std::make_unique<Expr>(ExprKind::InSelect, k.pos);
                    e->negated = negated;
                    e->args.push_back(std::move(left));
                    e->subquery = select();
                    left = sealed(std::move(e));
                } else {
                    auto e = std::make_unique<Expr>(ExprKind::InList, k.pos);
                    e->negated = negated;
                    e->args.push_back(std::move(left));
                    do {
                        e->args.push_back(expr());
                    } while (acceptComma());
                    left = sealed(std::move(e));
                }
                expect(TokenKind::RParen, QStringLiteral("')'"));
            } else {
                break;
            }
        }
        return left;
    }

    ExprPtr additive() {
        ExprPtr left = multiplicative();
        for (;;) {
            const Token& t = peek();
            // + and - and || share one precedence and associate to the left: a - b + c is (a - b)
            // + c.
            if (isOperator(t, "+") || isOperator(t, "-") || isOperator(t, "||")) {
                advance();
                left = binary(t, t.text, std::move(left), multiplicative());
            } else {
                return left;
            }
        }
    }

    ExprPtr multiplicative() {
        ExprPtr left = unary();
        for (;;) {
            const Token& t = peek();
            if (isOperator(t, "*") || isOperator(t, "/") || isOperator(t, "%")) {
                advance();
                left = binary(t, t.text, std::move(left), unary());
            } else {
                return left;
            }
        }
    }

    ExprPtr unary() {
        const Token& t = peek();
        // Signs may repeat (- - x); each repetition takes a depth level.
        if (isOperator(t, "-") || isOperator(t, "+")) {
            DepthGuard guard(*this);
            advance();
            auto e = std::make_unique<Expr>(ExprKind::Unary, t.pos);
            e->text = t.text;
            e->args.push_back(unary());
            return sealed(std::move(e));
        }
        return primary();
    }

    ExprPtr primary() {
        DepthGuard guard(*this);
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Integer: {
            advance();
            auto e = std::make_unique<Expr>(ExprKind::Literal, t.pos);
            bool ok = false;
            // An integer literal that does not fit in qint64 is kept as a Float, with its original
            // text preserved: 9223372036854775808 becomes a float value.
            qint64 v = t.text.toLongLong(&ok);
            if (ok) {
                e->literal = LiteralKind::Integer;
                e->intValue = v;
            } else {
                e->literal = LiteralKind::Float;
                e->floatValue = t.text.toDouble();
            }
            e->text = t.text;
            return e;
        }
        case TokenKind::Float: {
            advance();
            auto e = std::make_unique<Expr>(ExprKind::Literal, t.pos);
            e->literal = LiteralKind::Float;
            e->floatValue = t.text.toDouble();
            e->text = t.text;
            return e;
        }
        case TokenKind::String: {
            advance();
            auto e = std::make_unique<Expr>(ExprKind::Literal, t.pos);
            e->literal = LiteralKind::Text;
            e->text = t.text;
            return e;
        }
        case TokenKind::Parameter: {
            advance();
            auto e = std::make_unique<Expr>(ExprKind::Parameter, t.pos);
            e->name = t.text;
            return e;
        }
        case TokenKind::LParen: {
            advance();
            // A parenthesized SELECT becomes a Subquery node; any other parenthesized expression
            // is returned as it is, so parentheses leave no node in the tree.
            if (isKeyword(peek(), "SELECT")) {
                auto e = std::make_unique<Expr>(ExprKind::Subquery, t.pos);
                e->subquery = select();
                expect(TokenKind::RParen, QStringLiteral("')'"));
                return sealed(std::move(e));
            }
            ExprPtr inner = expr();
            expect(TokenKind::RParen, QStringLiteral("')'"));
            return inner;
        }
        case TokenKind::Keyword:
            // NULL gives a Literal node with no literal kind or value set here.
            if (t.text == u"NULL") {
                advance();
                return std::make_unique<Expr>(ExprKind::Literal, t.pos);
            }
            if (t.text == u"EXISTS") {
                advance();
                auto e = std::make_unique<Expr>(ExprKind::Exists, t.pos);
                expect(TokenKind::LParen, QStringLiteral("'('"));
                e->subquery = select();
                expect(TokenKind::RParen, QStringLiteral("')'"));
                return sealed(std::move(e));
            }
            if (t.text == u"CASE") return caseExpr();
            // LEFT and RIGHT are keywords because of joins, but followed by '(' they are read as
            // function names.
            if ((t.text == u"LEFT" || t.text == u"RIGHT") && peek(1).kind == TokenKind::LParen)
                return functionCall();
            // fail never returns, so this case cannot fall through into the Identifier case.
            fail(QStringLiteral("此处不应出现 %1").arg(describe(t)), t);
        case TokenKind::Identifier:
            // An identifier directly followed by '(' is a function call; otherwise it names a
            // column.
            if (peek(1).kind == TokenKind::LParen) return functionCall();
            return columnRef();
        case TokenKind::End:
            fail(QStringLiteral("语句不完整"), t);
        default:
            fail(QStringLiteral("此处不应出现 %1").arg(describe(t)), t);
        }
    }

    // Accepts a, t.a and owner.t.a; in the three-part form the owner is dropped and the table
    // becomes the qualifier, so dbo.T.Name gives qualifier T and name Name.
    ExprPtr columnRef() {
        const Token& first = advance();
        auto e = std::make_unique<Expr>(ExprKind::Column, first.pos);
        if (peek().kind == TokenKind::Dot) {
            advance();
            e->qualifier = first.text;
            e->name = name(QStringLiteral("字段名"));
            if (peek().kind == TokenKind::Dot) { // owner.table.column
                advance();
                e->qualifier = e->name;
                e->name = name(QStringLiteral("字段名"));
            }
        } else {
            e->name = first.text;
        }
        return e;
    }

    ExprPtr functionCall() {
        const Token& nameToken = advance();
        auto e = std::make_unique<Expr>(ExprKind::Function, nameToken.pos);
        e->name = nameToken.text;
        // name keeps the spelling as written, and text holds the upper-cased form.
        e->text = nameToken.text.toUpper();
        expect(TokenKind::LParen, QStringLiteral("'('"));
        // f() and f(*) return without arguments; f(*) sets countStar, as used by Count(*).
        if (peek().kind == TokenKind::RParen) {
            advance();
            return e;
        }
        if (isOperator(peek(), "*")) {
            advance();
            e->countStar = true;
            expect(TokenKind::RParen, QStringLiteral("')'"));
            return e;
        }
        // DISTINCT or ALL may open the argument list, as in Count(DISTINCT x).
        if (acceptKeyword("DISTINCT"))
            e->distinct = true;
        else
            acceptKeyword("ALL");
        do {
            e->args.push_back(expr());
        } while (acceptComma());
        expect(TokenKind::RParen, QStringLiteral("')'"));
        return sealed(std::move(e));
    }

    // args: [operand] (when, then)* [else]
    ExprPtr caseExpr() {
        const Token& t = advance();
        auto e = std::make_unique<Expr>(ExprKind::Case, t.pos);
        // A token other than WHEN right after CASE starts an operand: CASE x WHEN 1 THEN 'a' ELSE
        // 'b' END gives args [x, 1, 'a', 'b'] with caseHasOperand and caseHasElse set.
        if (!isKeyword(peek(), "WHEN")) {
            e->caseHasOperand = true;
            e->args.push_back(expr());
        }
        // At least one WHEN is required, whether or not an operand was read.
        if (!isKeyword(peek(), "WHEN")) fail(QStringLiteral("CASE 至少需要一个 WHEN"), peek());
        while (acceptKeyword("WHEN")) {
            e->args.push_back(expr());
            expectKeyword("THEN");
            e->args.push_back(expr());
        }
        if (acceptKeyword("ELSE")) {
            e->caseHasElse = true;
            e->args.push_back(expr());
        }
        expectKeyword("END");
        return sealed(std::move(e));
    }
};

} // namespace

std::unique_ptr<Statement> Parser::parse(const QString& text, SqlError& error) {
    // The length is checked before tokenizing, and this error is placed at position 0.
    if (text.size() > kMaxLength) {
        error = {QStringLiteral("语句太长"), 0};
        return nullptr;
    }
    std::vector<Token> tokens;
    // A tokenizer error is returned as the tokenizer set it.
    if (!Tokenizer::tokenize(text, tokens, error)) return nullptr;
    // Any ParseFailure thrown during parsing ends up here, so a caller gets either a complete
    // statement or a null pointer with the error filled in.
    try {
        ParserImpl impl(std::move(tokens));
        return impl.statement();
    } catch (const ParseFailure& f) {
        error = f.error;
        return nullptr;
    }
}

} // namespace corvexa::sql
