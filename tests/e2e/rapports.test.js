// The reports screen through the real interface: the owner downloads every
// report; a consultant's money movements leave the salaries out; a seller
// has no reports.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { demarrer, ouvrirModule, connecter, personne, AWA, MOUSSA, HORLOGE_ESSAI } from './outils.js';

const ANNEE = HORLOGE_ESSAI.slice(0, 4);
const CONSULTANT = personne('sali', 'Sali', 'Kane', 'Consultant', '5555');

const boutique = {
  'kobel-durim-utilisateurs-v1': [AWA, MOUSSA, CONSULTANT],
  'kobel-durim-clients-v1': [
    { id: 'ali', code: 'CLI-0001', nom: 'Ali; "Garba"', telephone: '', adresse: '', plafond: 0, note: '', creeLe: '2026-03-01T08:00:00.000Z' },
  ],
  'kobel-durim-ventes-v1': [{
    id: 'v1', numero: `REC-${ANNEE}-000001`, date: '2026-06-17T09:30:00.000Z', clientId: 'ali',
    lignes: [{ articleId: null, libelle: 'Riz 25 kg', quantite: 2, prixUnitaire: 9000, remise: 0 }],
    remise: 0, total: 18000, paye: 8000, mode: 'Espèces', echeance: '2026-06-30', vendeur: 'Awa', origine: 'caisse', note: '', annulee: false,
  }],
  'kobel-durim-operations-v1': [{
    id: 'op-salaire', numero: `OPE-${ANNEE}-000001`, date: '2026-06-05T09:00:00.000Z', type: 'salaire',
    compteId: 'caisse', montant: 50000, libelle: 'Salaire 2026-05 – Issa', employeId: 'e1', periode: '2026-05',
    brut: 50000, avanceDeduite: 0, retenuesSociales: 0, chargesPatronales: 0, annulee: false,
  }],
};

async function telecharger(page, id) {
  await page.locator('.toast').waitFor({ state: 'detached' });
  const [t] = await Promise.all([
    page.waitForEvent('download'),
    page.getByTestId(`rapport-${id}`).getByRole('button', { name: 'Exporter (CSV)' }).click(),
  ]);
  const texte = await readFile(await t.path(), 'utf8');
  return { nom: t.suggestedFilename(), lignes: texte.replace(/^\uFEFF/, '').split('\r\n') };
}

describe('rapports du propriétaire', () => {
  let k;
  before(async () => { k = await demarrer({ horloge: HORLOGE_ESSAI, cles: boutique }); });
  after(async () => k?.fermer());

  test('sept cartes dans l’ordre, chaque rapport se télécharge', async () => {
    const { page } = k;
    await connecter(page, 'awa', '2222', { attendre: true });
    await ouvrirModule(page, 'rapports');
    const titres = await page.locator('.carte-rapport h2').allTextContents();
    assert.deepEqual(titres, ['Toutes les ventes', 'Clients et crédits', 'Paiements reçus des clients', 'État du stock',
      'Achats aux fournisseurs', "Mouvements d'argent", 'Bénéfice mois par mois']);
    if (process.env.KOBEL_CAPTURES) await page.screenshot({ path: `${process.env.KOBEL_CAPTURES}/rapports.png`, fullPage: true });
    const attendus = { ventes: 'ventes.csv', clients: 'clients-credits.csv', paiements: 'paiements-clients.csv',
      stocks: 'etat-stock.csv', achats: 'achats.csv', tresorerie: 'mouvements-argent.csv', benefice: `benefice-${ANNEE}.csv` };
    const fichiers = {};
    for (const [id, nom] of Object.entries(attendus)) {
      fichiers[id] = await telecharger(page, id);
      assert.equal(fichiers[id].nom, nom);
      await page.getByText(`✓ CSV enregistré : Téléchargements du navigateur / ${nom}`).waitFor();
    }
    assert.equal(fichiers.ventes.lignes[1],
      `"REC-${ANNEE}-000001";"17/06/2026 10:30:00";"Ali; ""Garba""";"2 × Riz 25 kg";"18000";"8000";"10000";"Valide"`);
    assert.equal(fichiers.clients.lignes[1], '"CLI-0001";"Ali; ""Garba""";"";"10000";"2026-06-30";"0"');
    assert.equal(fichiers.benefice.lignes.length, 13);
    assert.ok(fichiers.tresorerie.lignes.some((l) => l.includes('Salaire 2026-05')));
  });
});

describe('rapports du consultant', () => {
  let k;
  before(async () => { k = await demarrer({ horloge: HORLOGE_ESSAI, cles: boutique }); });
  after(async () => k?.fermer());

  test('les mouvements d’argent sans ligne de salaire', async () => {
    const { page } = k;
    await connecter(page, 'sali', '5555', { attendre: true });
    await ouvrirModule(page, 'rapports');
    const { lignes } = await telecharger(page, 'tresorerie');
    assert.equal(lignes.length, 2);  // the header and the sale's cash
    assert.ok(!lignes.some((l) => /Salaire/.test(l)));
  });
});

describe('rapports du vendeur', () => {
  let k;
  before(async () => { k = await demarrer({ horloge: HORLOGE_ESSAI, cles: boutique }); });
  after(async () => k?.fermer());

  test('aucun module Rapports', async () => {
    const { page } = k;
    await connecter(page, 'moussa', '1111', { attendre: true });
    assert.equal(await page.locator('[data-module="rapports"]').count(), 0);
  });
});
