-- The site's tables added after its first release: customer enquiries and the dealer's
-- settings edited in the back office. Safe to run again: it creates only what is missing,
-- so the same script upgrades a running deployment and completes a new one after
-- CONFIG.sql (docs/sqlserver.md, section 2).
-- Run with: sqlcmd -S host -U user -i schema/sqlserver/CONFIG_V2.sql
USE CONFIG;
GO

-- One enquiry sent from the public site. EQ_STATUS: N new, C contacted, W won, L lost.
-- EQ_MAIL: the staff notification, P waiting to be sent, S sent, F given up, NULL none.
IF OBJECT_ID(N'dbo.NEWPXR_ENQUIRY', N'U') IS NULL
BEGIN
CREATE TABLE dbo.NEWPXR_ENQUIRY (
    EQ_ID             INT IDENTITY(1, 1) NOT NULL,
    EQ_NAME           NVARCHAR(100)  NULL,
    EQ_PHONE          NVARCHAR(20)   NULL,
    EQ_LINE           NVARCHAR(50)   NULL,
    EQ_BRANCH         NVARCHAR(150)  NULL,
    EQ_CONTACT_TIME   NVARCHAR(20)   NULL,
    EQ_MESSAGE        NVARCHAR(1000) NULL,
    EQ_CONSENT        NVARCHAR(10)   NULL,
    BRAND_NO          NVARCHAR(10)   NULL,
    PRODUCT_TECHNAME  NVARCHAR(50)   NULL,
    EQ_MODEL_NAME     NVARCHAR(255)  NULL,
    EQ_PAGE           NVARCHAR(500)  NULL,
    EQ_DATE           DATE           NULL,
    EQ_TIME           TIME           NULL,
    EQ_STATUS         NVARCHAR(10)   NULL,
    EQ_NOTE           NVARCHAR(1000) NULL,
    US_NAMEEDIT       NVARCHAR(50)   NULL,
    EQ_DATEEDIT       NVARCHAR(30)   NULL,
    EQ_TIMEEDIT       NVARCHAR(30)   NULL,
    EQ_MAIL           NVARCHAR(10)   NULL,
    EQ_MAIL_TRIES     INT            NULL
);
CREATE UNIQUE CLUSTERED INDEX IX_NEWPXR_ENQUIRY_ID ON dbo.NEWPXR_ENQUIRY (EQ_ID);
CREATE INDEX IX_NEWPXR_ENQUIRY_STATUS ON dbo.NEWPXR_ENQUIRY (EQ_STATUS);
CREATE INDEX IX_NEWPXR_ENQUIRY_MAIL ON dbo.NEWPXR_ENQUIRY (EQ_MAIL);
END
GO

-- The dealer's settings: one row per name (ST_NAME), its value as text.
IF OBJECT_ID(N'dbo.NEWPXR_SETTING', N'U') IS NULL
BEGIN
CREATE TABLE dbo.NEWPXR_SETTING (
    ST_NAME      NVARCHAR(50)  NULL,
    ST_VALUE     NVARCHAR(500) NULL,
    US_NAMEEDIT  NVARCHAR(50)  NULL
);
CREATE INDEX IX_NEWPXR_SETTING_NAME ON dbo.NEWPXR_SETTING (ST_NAME);
END
GO

-- The generation of each staff member's sessions (EMP_ID as in TARVODB.dbo.EMPLOYEE): a
-- login writes the current one into its session, a logout counts it up, and a session of
-- an older generation is over on every instance. No row: generation 0.
IF OBJECT_ID(N'dbo.NEWPXR_STAFF_SESSION', N'U') IS NULL
BEGIN
CREATE TABLE dbo.NEWPXR_STAFF_SESSION (
    EMP_ID         NVARCHAR(20)  NOT NULL,
    SS_GENERATION  INT           NOT NULL
);
CREATE UNIQUE CLUSTERED INDEX IX_NEWPXR_STAFF_SESSION_EMP ON dbo.NEWPXR_STAFF_SESSION (EMP_ID);
END
GO
