-- The plant's line database tables that the dual-platform line reads (the plant owns
-- the real schema; this script is what the queries name, for tests and new sites).
-- Plain SQL that SQL Server, PostgreSQL and SQLite all take.
CREATE TABLE SoftTable (
  SoftCode VARCHAR(100),
  CreatTime VARCHAR(30),
  NGInfo1 VARCHAR(50),
  NGInfo2 VARCHAR(50),
  NGInfo3 VARCHAR(50),
  NGInfo4 VARCHAR(50),
  NGInfo5 VARCHAR(50),
  NGInfo6 VARCHAR(50),
  NGInfo7 VARCHAR(50)
);
CREATE TABLE SoftTableCopy (
  SoftN INTEGER,
  NGInfo1 VARCHAR(50),
  NGInfo2 VARCHAR(50),
  NGInfo3 VARCHAR(50),
  NGInfo4 VARCHAR(50),
  NGInfo5 VARCHAR(50),
  NGInfo6 VARCHAR(50),
  NGInfo7 VARCHAR(50)
);
