-- The production database "data" delivered with the program (program folder).
-- The program never creates or alters these tables: it writes rows by the column
-- order given here, so keep every table's columns and their order as they are.
-- Make it with:  sqlite3 <program folder>/data < data.sql
BEGIN;

-- Users, one row per level in this order: 1 administrator, 2 technician, 3 operator.
-- PassWord: MD5 of the password as 32 upper-case hexadecimal digits; empty means the
-- level takes any password. The script leaves no password in the file: "unset"
-- matches no digest, and the installer (scripts/make-database) writes the digest of
-- the initial password setting (CORVANE_INITIAL_PASSWORD, "1234" unless set) for the
-- administrator and the technician. Change it at the site through the login dialog
-- ("Modify").
CREATE TABLE usr (usrid INTEGER PRIMARY KEY, UserName TEXT NOT NULL, PassWord TEXT);
INSERT INTO usr (usrid, UserName, PassWord) VALUES
  (1, 'admin', 'unset'),
  (2, 'technician', 'unset'),
  (3, 'operator', '');

-- Rights granted per level: 101 device set-up, 200 erasing job data, 310 operating.
CREATE TABLE uac (usrid INTEGER NOT NULL, uacid INTEGER NOT NULL);
INSERT INTO uac (usrid, uacid) VALUES
  (1, 101), (1, 200), (1, 310),
  (2, 101), (2, 200), (2, 310),
  (3, 310);

-- One row per finished job.
CREATE TABLE CutRecord (StartTime TEXT, EndTime TEXT, FileName TEXT, Runtime NUMBER, Drills NUMBER);

-- The production log: one row per processed file, shift or run.
CREATE TABLE CapLog (HappenTime TEXT, FileName TEXT, UseTime TEXT, ProcessCount TEXT, Size TEXT, Area TEXT,
                     Power TEXT, Freq TEXT, Speed TEXT, CutCount TEXT);

-- The operation log: every message of the output pane.
CREATE TABLE OpLog (HappenTime TEXT, AlarmStype TEXT, AlarmLevel TEXT);

-- Every QR or Data Matrix code that was marked.
CREATE TABLE QRLog (HappenTime TEXT, QRCode TEXT);

-- The viewers list records of a time range in time order.
CREATE INDEX OpLogTime ON OpLog (HappenTime);
CREATE INDEX QRLogTime ON QRLog (HappenTime);
CREATE INDEX CapLogTime ON CapLog (HappenTime);
CREATE INDEX CutRecordStart ON CutRecord (StartTime);

COMMIT;
