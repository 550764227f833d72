-- The stand-in ERP database TARVODB.db for the embedded backend: the same tables and
-- columns as schema/sqlserver/TARVODB.sql, imitating SQL Server where the site can see it:
-- - key and code columns are COLLATE RTRIM, so comparisons ignore trailing blanks on both
--   sides, as SQL Server's do, whatever the order of the operands;
-- - NVARCHAR(n) widths are CHECKed, so an over-long value fails as on SQL Server;
-- - integer columns accept only integers and numeric ones only numbers, so a text that
--   SQL Server could not convert fails here too;
-- - every column is nullable and there are no keys, only indexes.
-- Run by `tarvo-db init` on an empty file.

CREATE TABLE PRODUCT_PRODUCTDATA (
    BRAND_NO          NVARCHAR(10)  COLLATE RTRIM CHECK (length(BRAND_NO) <= 10),
    SERIE_NO          NVARCHAR(10)  COLLATE RTRIM CHECK (length(SERIE_NO) <= 10),
    FML_NO            NVARCHAR(20)  COLLATE RTRIM CHECK (length(FML_NO) <= 20),
    PRODUCT_TECHNAME  NVARCHAR(50)  COLLATE RTRIM CHECK (length(PRODUCT_TECHNAME) <= 50),
    PRODUCT_NAME1     NVARCHAR(255) CHECK (length(PRODUCT_NAME1) <= 255),
    STD_SALEPRICE     REAL          CHECK (typeof(STD_SALEPRICE) IN ('integer', 'real', 'null')),
    PRODUCT_NUM       INTEGER       CHECK (typeof(PRODUCT_NUM) IN ('integer', 'null')),
    PTYPE_NO          NVARCHAR(5)   COLLATE RTRIM CHECK (length(PTYPE_NO) <= 5)
);
-- With the price, the electric brand menu on every page reads this index alone.
CREATE INDEX IX_PRODUCT_PRODUCTDATA_SERIE ON PRODUCT_PRODUCTDATA (SERIE_NO, BRAND_NO, STD_SALEPRICE);
CREATE INDEX IX_PRODUCT_PRODUCTDATA_MODEL ON PRODUCT_PRODUCTDATA (BRAND_NO, PRODUCT_TECHNAME);
CREATE INDEX IX_PRODUCT_PRODUCTDATA_FAMILY ON PRODUCT_PRODUCTDATA (BRAND_NO, FML_NO);

CREATE TABLE product_basebrand (
    BRAND_NO    NVARCHAR(10)  COLLATE RTRIM CHECK (length(BRAND_NO) <= 10),
    BRAND_NAME  NVARCHAR(100) CHECK (length(BRAND_NAME) <= 100),
    SERIE_NO    NVARCHAR(10)  COLLATE RTRIM CHECK (length(SERIE_NO) <= 10)
);
CREATE INDEX IX_product_basebrand_BRAND ON product_basebrand (BRAND_NO);
CREATE INDEX IX_product_basebrand_SERIE ON product_basebrand (SERIE_NO, BRAND_NO);

CREATE TABLE PRODUCT_FAMILY (
    SERIE_NO  NVARCHAR(10)  COLLATE RTRIM CHECK (length(SERIE_NO) <= 10),
    BRAND_NO  NVARCHAR(10)  COLLATE RTRIM CHECK (length(BRAND_NO) <= 10),
    FML_NO    NVARCHAR(20)  COLLATE RTRIM CHECK (length(FML_NO) <= 20),
    FML_NAME  NVARCHAR(100) CHECK (length(FML_NAME) <= 100)
);
CREATE INDEX IX_PRODUCT_FAMILY_KEY ON PRODUCT_FAMILY (BRAND_NO, FML_NO, SERIE_NO);

CREATE TABLE PRODUCT_VPRODUCTSERIAL (
    BRAND_NO          NVARCHAR(10)  COLLATE RTRIM CHECK (length(BRAND_NO) <= 10),
    PRODUCT_TECHNAME  NVARCHAR(50)  COLLATE RTRIM CHECK (length(PRODUCT_TECHNAME) <= 50),
    PRODUCT_NAME1     NVARCHAR(255) CHECK (length(PRODUCT_NAME1) <= 255),
    STD_SALEPRICE     REAL          CHECK (typeof(STD_SALEPRICE) IN ('integer', 'real', 'null')),
    FML_NO            NVARCHAR(20)  COLLATE RTRIM CHECK (length(FML_NO) <= 20)
);
CREATE INDEX IX_PRODUCT_VPRODUCTSERIAL_MODEL ON PRODUCT_VPRODUCTSERIAL (BRAND_NO, PRODUCT_TECHNAME);

CREATE TABLE PROV (
    PR_CODE  NVARCHAR(10)  COLLATE RTRIM CHECK (length(PR_CODE) <= 10),
    PR_NAME  NVARCHAR(100) CHECK (length(PR_NAME) <= 100)
);
CREATE INDEX IX_PROV_CODE ON PROV (PR_CODE);

CREATE TABLE BRANCH (
    PR_CODE  NVARCHAR(10)  COLLATE RTRIM CHECK (length(PR_CODE) <= 10),
    BR_NAME  NVARCHAR(150) CHECK (length(BR_NAME) <= 150),
    ADDRESS  NVARCHAR(500) CHECK (length(ADDRESS) <= 500),
    MOBILE   NVARCHAR(50)  CHECK (length(MOBILE) <= 50),
    gps_n    NVARCHAR(30)  CHECK (length(gps_n) <= 30),
    gps_e    NVARCHAR(30)  CHECK (length(gps_e) <= 30)
);
CREATE INDEX IX_BRANCH_PROVINCE ON BRANCH (PR_CODE);

CREATE TABLE EMPLOYEE (
    EMP_ID     NVARCHAR(20)  COLLATE RTRIM CHECK (length(EMP_ID) <= 20),
    US_NAME    NVARCHAR(50)  COLLATE RTRIM CHECK (length(US_NAME) <= 50),
    BARCODE    NVARCHAR(50)  COLLATE RTRIM CHECK (length(BARCODE) <= 50),
    US_PASSWD  NVARCHAR(100) COLLATE RTRIM CHECK (length(US_PASSWD) <= 100),
    TNAME      NVARCHAR(30)  CHECK (length(TNAME) <= 30),
    FNAME      NVARCHAR(100) CHECK (length(FNAME) <= 100),
    LNAME      NVARCHAR(100) CHECK (length(LNAME) <= 100),
    NICK       NVARCHAR(50)  CHECK (length(NICK) <= 50),
    EM_STATUS  NVARCHAR(5)   COLLATE RTRIM CHECK (length(EM_STATUS) <= 5)
);
CREATE INDEX IX_EMPLOYEE_USER ON EMPLOYEE (US_NAME);
CREATE INDEX IX_EMPLOYEE_BARCODE ON EMPLOYEE (BARCODE);
