/* Deleting a label takes its link history with it, so no DEVICELABEL row ever points to a missing label. */

/* Links left behind by labels deleted before. */
DELETE FROM DEVICELABEL D
WHERE NOT EXISTS (SELECT 1 FROM LABEL L WHERE L.ID = D.LABEL_ID);
COMMIT;

SET TERM ^ ;

CREATE TRIGGER LABEL_AD0 FOR LABEL ACTIVE AFTER DELETE POSITION 0 AS
BEGIN
    DELETE FROM DEVICELABEL WHERE LABEL_ID = OLD.ID;
END^

SET TERM ; ^
COMMIT;
