// The customer messages through the real interface and the host: a reminder
// batch from the late customers to the file in Downloads, the batch kept in
// the settings (its panel), and the QR codes one after the other up to "Terminé".
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { demarrer, ouvrirModule, connecter, AWA, HORLOGE_ESSAI } from './outils.js';

const client = (id, code, nom, telephone) =>
  ({ id, code, nom, telephone, adresse: '', plafond: 0, note: '', creeLe: '2026-03-01T08:00:00.000Z' });
const vente = (id, clientId, total) => ({
  id, numero: `REC-2026-00000${id.slice(1)}`, date: '2026-05-10T09:30:00.000Z', clientId,
  lignes: [{ articleId: null, libelle: 'Riz 25 kg', quantite: 1, prixUnitaire: total, remise: 0 }],
  remise: 0, total, paye: 0, mode: 'Espèces', echeance: '2026-05-20', vendeur: 'Awa', origine: 'caisse', note: '', annulee: false,
});

const boutique = {
  'kobel-durim-utilisateurs-v1': [AWA],
  'kobel-durim-clients-v1': [
    client('ali', 'CLI-0003', 'Ali Garba', '96 12 34 56'),
    client('awa', 'CLI-0002', 'Awa Issa', '12'),
    ...Array.from({ length: 6 }, (_, i) => client(`c${i}`, `CLI-01${i}`, `Client numéro ${i} du grand marché`, `9${i}00000${i}`)),
  ],
  'kobel-durim-ventes-v1': [vente('v1', 'ali', 12500), vente('v2', 'awa', 3000),
    ...Array.from({ length: 6 }, (_, i) => vente(`v${i + 3}`, `c${i}`, 1000 * (i + 1)))],
};

describe('messages aux clients', () => {
  let k;
  before(async () => { k = await demarrer({ horloge: HORLOGE_ESSAI, hote: true, cles: boutique }); });
  after(async () => k?.fermer());

  test('un lot de relances : fichier, lot gardé, codes QR dans l’ordre', async () => {
    const { page } = k;
    await connecter(page, 'awa', '2222', { attendre: true });
    await ouvrirModule(page, 'messages');
    await page.getByRole('heading', { name: 'Clients en retard de paiement' }).waitFor();
    assert.equal(await page.getByTestId('numero-invalide').count(), 1);
    await page.getByTestId('apercu-sms').getByText(/bonjour Ali Garba, il reste 12 500 FCFA a payer depuis le 10\/05\/2026/).waitFor();
    if (process.env.KOBEL_CAPTURES) await page.screenshot({ path: `${process.env.KOBEL_CAPTURES}/messages.png`, fullPage: true });

    await page.getByRole('checkbox', { name: 'Client numéro 5 du grand marché' }).uncheck();
    await page.getByRole('button', { name: 'Préparer 6 SMS' }).click();
    const dialogue = page.getByTestId('dialogue-qr');
    await dialogue.getByText('KOBEL RELAIS', { exact: true }).waitFor();
    await page.getByText(/✓ Lot de 6 SMS enregistré : .*kobel-relais-LOT-20260617-/).waitFor();
    const fichiers = await readdir(k.dossiers.telechargements);
    assert.equal(fichiers.length, 1);
    const lot = JSON.parse(await readFile(path.join(k.dossiers.telechargements, fichiers[0]), 'utf8'));
    assert.equal(lot.format, 'kobel-relais');
    assert.deepEqual(lot.messages.map((m) => m.tel).slice(0, 2), ['+22796123456', '+22790000000']);
    if (process.env.KOBEL_CAPTURES) await page.screenshot({ path: `${process.env.KOBEL_CAPTURES}/messages-qr.png` });

    const titre = dialogue.getByRole('heading');
    const n = Number((await titre.textContent()).match(/sur (\d+)/)[1]);
    assert.ok(n > 1);
    assert.ok(await dialogue.getByRole('button', { name: 'Précédent' }).isDisabled());
    for (let i = 2; i <= n; i++) {
      await dialogue.getByRole('button', { name: 'Suivant' }).click();
      await titre.getByText(`Code ${i} sur ${n}`).waitFor();
    }
    await dialogue.getByRole('button', { name: 'Terminé' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'Lots déjà préparés' }).waitFor();
    // The panel is drawn from the batches kept in the settings.
    await page.getByTestId('lots-sms').getByText('6 SMS').waitFor();
  });
});
