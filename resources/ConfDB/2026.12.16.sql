/* Deleting a device type takes its loggers (with all they recorded), its variables and its template with it;
   deleting a variable takes the template rows bound to it. Whoever deletes, nothing is left pointing nowhere. */

/* Catalogue rows that already point nowhere go first. Loggers are never deleted here: a logger whose type is
   gone keeps its rows and is named in the update's log. */
DELETE FROM DEVVAR V
WHERE NOT EXISTS (SELECT 1 FROM SUPDEVTYPE S WHERE S.ID = V.DEVTYPE_ID);
DELETE FROM DEVTEMPLATE T
WHERE NOT EXISTS (SELECT 1 FROM SUPDEVTYPE S WHERE S.ID = T.DEVTYPE_ID)
   OR (T.DEVVAR_ID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM DEVVAR V WHERE V.ID = T.DEVVAR_ID));
COMMIT;

SELECT 'Kept data logger ID ' || D.ID || ' (serial number ' || COALESCE(D.SERIAL_NO, '') ||
       ') whose device type ' || COALESCE(D.DEV_TYPE_ID, 0) || ' does not exist'
FROM DEVICE D
WHERE NOT EXISTS (SELECT 1 FROM SUPDEVTYPE S WHERE S.ID = D.DEV_TYPE_ID)
ORDER BY D.ID;

SET TERM ^ ;

CREATE TRIGGER DEVVAR_AD0 FOR DEVVAR ACTIVE AFTER DELETE POSITION 0 AS
BEGIN
    DELETE FROM DEVTEMPLATE WHERE DEVVAR_ID = OLD.ID;
END^

CREATE TRIGGER SUPDEVTYPE_AD0 FOR SUPDEVTYPE ACTIVE AFTER DELETE POSITION 0 AS
BEGIN
    DELETE FROM DEVICE WHERE DEV_TYPE_ID = OLD.ID;
    DELETE FROM DEVVAR WHERE DEVTYPE_ID = OLD.ID;
    DELETE FROM DEVTEMPLATE WHERE DEVTYPE_ID = OLD.ID;
END^

SET TERM ; ^
COMMIT;
