/* Sales documents of three years (2023 to 2025) with as many lines in all as the session
   variable DEMO_LINES says. Built inside the engine in one block, so that a million lines take
   seconds; the pseudo-random choices come from a fixed seed, so the same count always gives
   the same data. Documents follow each other in date order and are numbered per company,
   type and series, series being the location's letter and the year. */

SET TERM ^ ;

/* The generator is the minimal standard one (Park and Miller): every bit of its state is
   usable, so one step feeds several choices through quotients and remainders, and a step costs
   one multiplication. Customers and products take the lesser of two numbers drawn over their
   range, which favours the lower codes: the oldest customers and the best-selling products. */
EXECUTE BLOCK
AS
    DECLARE TOTAL_LINES INTEGER;
    DECLARE DONE_LINES INTEGER = 0;
    DECLARE SEED BIGINT = 20230102;
    DECLARE FIRST_DAY DATE = DATE '2023-01-01';
    DECLARE DAY_COUNT INTEGER;

    DECLARE DOC_ID BIGINT;
    DECLARE DOC_FIRMA INTEGER;
    DECLARE DOC_LOCAL INTEGER;
    DECLARE DOC_TYPE VARCHAR(3);
    DECLARE DOC_SERIES VARCHAR(10);
    DECLARE DOC_NUMBER INTEGER;
    DECLARE DOC_DATE DATE;
    DECLARE DOC_LINES INTEGER;
    DECLARE LINE_NO INTEGER;
    DECLARE SIGN INTEGER;

    DECLARE CUSTOMER INTEGER;
    DECLARE CUSTOMER_NAME VARCHAR(40);
    DECLARE CUSTOMER_NIF VARCHAR(20);
    DECLARE CUSTOMER_DISCOUNT NUMERIC(5,2);

    DECLARE PRODUCT_CODE VARCHAR(20);
    DECLARE PRODUCT_NAME VARCHAR(60);
    DECLARE PRODUCT_UNIT VARCHAR(5);
    DECLARE PRODUCT_PRICE NUMERIC(15,4);
    DECLARE PRODUCT_VAT NUMERIC(5,2);

    DECLARE QUANTITY NUMERIC(15,3);
    DECLARE PRICE NUMERIC(15,4);
    DECLARE DISCOUNT NUMERIC(5,2);
    DECLARE GROSS NUMERIC(15,2);
    DECLARE NET NUMERIC(15,2);
    DECLARE VAT NUMERIC(15,2);
    DECLARE SUM_GROSS NUMERIC(15,2);
    DECLARE SUM_NET NUMERIC(15,2);
    DECLARE SUM_VAT NUMERIC(15,2);

    DECLARE CUSTOMER_LOW1 INTEGER;
    DECLARE CUSTOMER_HIGH1 INTEGER;
    DECLARE CUSTOMER_LOW2 INTEGER;
    DECLARE CUSTOMER_HIGH2 INTEGER;
    DECLARE PRODUCT_LOW1 INTEGER;
    DECLARE PRODUCT_HIGH1 INTEGER;
    DECLARE PRODUCT_LOW2 INTEGER;
    DECLARE PRODUCT_HIGH2 INTEGER;
    DECLARE PRODUCT_LOW INTEGER;
    DECLARE PRODUCT_SPAN INTEGER;
    DECLARE SPAN INTEGER;
    DECLARE R INTEGER;
    DECLARE CHOICE INTEGER;
BEGIN
    TOTAL_LINES = CAST(RDB$GET_CONTEXT('USER_SESSION', 'DEMO_LINES') AS INTEGER);
    DAY_COUNT = DATE '2026-01-01' - FIRST_DAY;

    /* Customers and products are drawn by key range and taken at the first key at or above the
       draw, which skips the gaps left by suppliers and products no longer sold. */
    SELECT MIN(CODE), MAX(CODE) FROM ENT_0001 WHERE FIRMA = 1 AND CLI = 'T' AND CODE > 1
        INTO CUSTOMER_LOW1, CUSTOMER_HIGH1;
    SELECT MIN(CODE), MAX(CODE) FROM ENT_0001 WHERE FIRMA = 2 AND CLI = 'T' AND CODE > 1
        INTO CUSTOMER_LOW2, CUSTOMER_HIGH2;
    SELECT MIN(ID), MAX(ID) FROM STK_0003 WHERE FIRMA = 1 AND VENDIDO = 'T' INTO PRODUCT_LOW1, PRODUCT_HIGH1;
    SELECT MIN(ID), MAX(ID) FROM STK_0003 WHERE FIRMA = 2 AND VENDIDO = 'T' INTO PRODUCT_LOW2, PRODUCT_HIGH2;

    WHILE (DONE_LINES < TOTAL_LINES) DO
    BEGIN
        /* Where, what kind and how long */
        SEED = MOD(SEED * 48271, 2147483647);
        CHOICE = MOD(SEED, 100);
        IF (CHOICE < 55) THEN
        BEGIN
            DOC_FIRMA = 1;
            DOC_LOCAL = 1;
        END
        ELSE IF (CHOICE < 85) THEN
        BEGIN
            DOC_FIRMA = 1;
            DOC_LOCAL = 2;
        END
        ELSE
        BEGIN
            DOC_FIRMA = 2;
            DOC_LOCAL = 1;
        END
        IF (DOC_FIRMA = 1) THEN
        BEGIN
            PRODUCT_LOW = PRODUCT_LOW1;
            PRODUCT_SPAN = PRODUCT_HIGH1 - PRODUCT_LOW1 + 1;
        END
        ELSE
        BEGIN
            PRODUCT_LOW = PRODUCT_LOW2;
            PRODUCT_SPAN = PRODUCT_HIGH2 - PRODUCT_LOW2 + 1;
        END

        CHOICE = MOD(SEED / 100, 100);
        SIGN = 1;
        IF (CHOICE < 70) THEN
            DOC_TYPE = 'FT';
        ELSE IF (CHOICE < 96) THEN
            DOC_TYPE = 'FS';
        ELSE
        BEGIN
            DOC_TYPE = 'NC';
            SIGN = -1;
        END

        /* Credit notes correct one or two lines; invoices carry one to eight. */
        IF (SIGN < 0) THEN
            DOC_LINES = 1 + MOD(SEED / 10000, 2);
        ELSE
            DOC_LINES = 1 + MOD(SEED / 10000, 8);
        DOC_LINES = MINVALUE(DOC_LINES, TOTAL_LINES - DONE_LINES);

        /* Dates grow with the lines made so far; the shops are closed on Sundays and the sales
           of a Sunday go to the Monday after. */
        DOC_DATE = FIRST_DAY + CAST(CAST(DONE_LINES AS BIGINT) * DAY_COUNT / TOTAL_LINES AS INTEGER);
        IF (EXTRACT(WEEKDAY FROM DOC_DATE) = 0) THEN
            DOC_DATE = DOC_DATE + 1;

        /* Who: simplified invoices go to the anonymous customer. */
        SEED = MOD(SEED * 48271, 2147483647);
        IF (DOC_TYPE = 'FS') THEN
            CUSTOMER = 1;
        ELSE IF (DOC_FIRMA = 1) THEN
        BEGIN
            SPAN = CUSTOMER_HIGH1 - CUSTOMER_LOW1 + 1;
            CUSTOMER = CUSTOMER_LOW1 + MINVALUE(MOD(SEED, SPAN), MOD(SEED / SPAN, SPAN));
        END
        ELSE
        BEGIN
            SPAN = CUSTOMER_HIGH2 - CUSTOMER_LOW2 + 1;
            CUSTOMER = CUSTOMER_LOW2 + MINVALUE(MOD(SEED, SPAN), MOD(SEED / SPAN, SPAN));
        END
        SELECT FIRST 1 CODE, NOME, NIF, COALESCE(DESCONTO, 0)
        FROM ENT_0001
        WHERE FIRMA = :DOC_FIRMA AND CODE >= :CUSTOMER AND CLI = 'T'
        ORDER BY FIRMA, CODE
        INTO CUSTOMER, CUSTOMER_NAME, CUSTOMER_NIF, CUSTOMER_DISCOUNT;

        DOC_SERIES = IIF(DOC_LOCAL = 1, 'A', 'B') || EXTRACT(YEAR FROM DOC_DATE);
        DOC_NUMBER = NULL;
        SELECT FIRST 1 NUMERO FROM DOC_CABECALHO
        WHERE FIRMA = :DOC_FIRMA AND TIPO_DOC = :DOC_TYPE AND SERIE = :DOC_SERIES
        ORDER BY FIRMA DESC, TIPO_DOC DESC, SERIE DESC, NUMERO DESC
        INTO DOC_NUMBER;
        DOC_NUMBER = COALESCE(DOC_NUMBER, 0) + 1;

        /* When it was registered, whether it was cancelled and a remark now and then */
        SEED = MOD(SEED * 48271, 2147483647);
        DOC_ID = GEN_ID(GEN_DOC_CABECALHO_ID, 1);
        INSERT INTO DOC_CABECALHO (ID, FIRMA, LOCAL, TIPO_DOC, SERIE, NUMERO, DATA, CLIENTE, NOME_CLIENTE, NIF,
                                   ANULADO, UTILIZADOR, DATA_HORA_REGISTO, OBSERVACOES)
        VALUES (:DOC_ID, :DOC_FIRMA, :DOC_LOCAL, :DOC_TYPE, :DOC_SERIES, :DOC_NUMBER, :DOC_DATE, :CUSTOMER,
                :CUSTOMER_NAME, :CUSTOMER_NIF,
                IIF(MOD(:SEED, 97) = 0, 'T', 'F'),
                IIF(:DOC_DATE < DATE '2024-03-01', 'ANTIGO', 'ADMIN'),
                DATEADD(9 * 3600 + MOD(:SEED / 97, 36000) SECOND TO CAST(:DOC_DATE AS TIMESTAMP)),
                CASE MOD(:SEED / 3492000, 53)
                    WHEN 0 THEN 'Entrega ao domicílio.'
                    WHEN 1 THEN 'Pagamento por transferência bancária a 30 dias.'
                    WHEN 2 THEN 'Encomenda para evento; confirmar disponibilidade.'
                END);

        SUM_GROSS = 0;
        SUM_NET = 0;
        SUM_VAT = 0;
        LINE_NO = 1;
        WHILE (LINE_NO <= DOC_LINES) DO
        BEGIN
            SEED = MOD(SEED * 48271, 2147483647);
            R = MINVALUE(MOD(SEED, PRODUCT_SPAN), MOD(SEED / PRODUCT_SPAN, PRODUCT_SPAN));
            SELECT FIRST 1 CODE, DESCRICAO, UNIDADE, PRECO_VENDA, TAXA_IVA
            FROM STK_0003
            WHERE FIRMA = :DOC_FIRMA AND ID >= :PRODUCT_LOW + :R AND VENDIDO = 'T'
            ORDER BY FIRMA, ID
            INTO PRODUCT_CODE, PRODUCT_NAME, PRODUCT_UNIT, PRODUCT_PRICE, PRODUCT_VAT;

            CHOICE = MOD(SEED / (PRODUCT_SPAN * PRODUCT_SPAN), 1000);
            IF (PRODUCT_UNIT = 'KG') THEN
                QUANTITY = SIGN * (250 + MOD(CHOICE * 4987, 4750)) / 1000.000;
            ELSE IF (CHOICE < 30) THEN
                QUANTITY = SIGN * 12 * (1 + MOD(CHOICE, 4));
            ELSE
                QUANTITY = SIGN * (1 + MOD(CHOICE, 6));

            /* Product prices are this year's; earlier years sold some 3% a year cheaper. */
            PRICE = PRODUCT_PRICE * (100 - 3 * (2025 - EXTRACT(YEAR FROM DOC_DATE))) / 100;
            DISCOUNT = IIF(MOD(CHOICE, 10) = 7, CUSTOMER_DISCOUNT + 5, CUSTOMER_DISCOUNT);
            GROSS = QUANTITY * PRICE;
            NET = QUANTITY * PRICE * (100 - DISCOUNT) / 100;
            VAT = NET * PRODUCT_VAT / 100;

            INSERT INTO DOC_LINHAS (ID, DOC_ID, LINHA, FIRMA, ARTIGO, DESCRICAO, UNIDADE, QUANTIDADE,
                                    PRECO_UNITARIO, DESCONTO, TAXA_IVA, TOTAL, DATA, ARMAZEM)
            VALUES (GEN_ID(GEN_DOC_LINHAS_ID, 1), :DOC_ID, :LINE_NO, :DOC_FIRMA, :PRODUCT_CODE, :PRODUCT_NAME,
                    :PRODUCT_UNIT, :QUANTITY, :PRICE, :DISCOUNT, :PRODUCT_VAT, :NET, :DOC_DATE, :DOC_LOCAL);

            SUM_GROSS = SUM_GROSS + GROSS;
            SUM_NET = SUM_NET + NET;
            SUM_VAT = SUM_VAT + VAT;
            LINE_NO = LINE_NO + 1;
        END

        UPDATE DOC_CABECALHO
        SET TOTAL_ILIQUIDO = :SUM_GROSS,
            TOTAL_DESCONTOS = :SUM_GROSS - :SUM_NET,
            TOTAL_IVA = :SUM_VAT,
            TOTAL = :SUM_NET + :SUM_VAT
        WHERE ID = :DOC_ID;

        DONE_LINES = DONE_LINES + DOC_LINES;
    END
END^

SET TERM ; ^

COMMIT;

/* The indexes were made on empty tables; the optimizer needs their real selectivity. */
SET TERM ^ ;

EXECUTE BLOCK
AS
    DECLARE INDEX_NAME VARCHAR(63);
BEGIN
    FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO INDEX_NAME DO
        EXECUTE STATEMENT 'SET STATISTICS INDEX "' || INDEX_NAME || '"';
END^

SET TERM ; ^

COMMIT;
