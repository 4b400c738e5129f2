/* Each event of a logger's event log is stored once: a repeated download must not add it again. */

/* Stored duplicates go first, one row of each kept. The key takes two missing numbers for the same. */
DELETE FROM DEVICEHISTORY H
WHERE EXISTS (SELECT 1 FROM DEVICEHISTORY D
              WHERE D.DEVICE_ID = H.DEVICE_ID AND D.NUMBER IS NOT DISTINCT FROM H.NUMBER
                AND D.DATETIME = H.DATETIME AND D.RDB$DB_KEY < H.RDB$DB_KEY);
COMMIT;

ALTER TABLE DEVICEHISTORY ADD CONSTRAINT UNQ_DEVICEHISTORY UNIQUE (DEVICE_ID, NUMBER, DATETIME);
COMMIT;
